# What the two macOS toolchain files share, after zig.cmake: programs that compile and
# link here but run only on a Mac, so GoogleTest lists a test program's cases when
# ctest runs (there), not after the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
# CMake's Darwin platform wants Apple's install_name_tool for any library it installs
# (GoogleTest's C language asks for it): LLVM's stand-in (Debian's llvm-14) does its job.
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool-14 llvm-install-name-tool
  install_name_tool REQUIRED)
