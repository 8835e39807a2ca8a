# Linux on x86-64 as one static program on musl (what Alpine users get), built with
# Zig's toolchain (cmake/toolchains/zig.cmake). It runs on this machine, so the whole
# suite runs; there is no Debian package for it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOVRIN_ZIG_TARGET x86_64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
