# Builds with Zig's toolchain (scripts/zig-toolchain fetches it), which carries the
# headers, C and C++ libraries and linker of other systems: included by the toolchain
# files for macOS and for static musl programs, after they set CMAKE_SYSTEM_NAME,
# CMAKE_SYSTEM_PROCESSOR and TOVRIN_ZIG_TARGET (Zig's name for the target).
# The toolchain lies in $TOVRIN_ZIG, or where scripts/zig-toolchain keeps it.
set(TOVRIN_ZIG "$ENV{TOVRIN_ZIG}")
if(NOT TOVRIN_ZIG)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../../scripts/zig-toolchain
    OUTPUT_VARIABLE TOVRIN_ZIG OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CMAKE_C_COMPILER ${TOVRIN_ZIG}/tovrin-bin/zig-cc)
set(CMAKE_CXX_COMPILER ${TOVRIN_ZIG}/tovrin-bin/zig-c++)
set(CMAKE_C_COMPILER_TARGET ${TOVRIN_ZIG_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${TOVRIN_ZIG_TARGET})
set(CMAKE_AR ${TOVRIN_ZIG}/tovrin-bin/zig-ar CACHE FILEPATH "The archiver")
set(CMAKE_RANLIB ${TOVRIN_ZIG}/tovrin-bin/zig-ranlib CACHE FILEPATH "The archive indexer")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
