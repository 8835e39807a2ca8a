# macOS on Apple silicon, built with Zig's toolchain (cmake/toolchains/zig.cmake): the
# tool and its unit tests compile and link as Mach-O programs; they cannot run here.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(TOVRIN_ZIG_TARGET aarch64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/macos.cmake)
