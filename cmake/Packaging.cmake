# Installation and the release packages: a .tar.gz (with the manual) everywhere but on
# Windows, which gets a .zip, and a Debian package from a Linux build on glibc. The
# Debian package is laid out as Debian policy asks: the manual and the changelog
# gzipped, a machine-readable copyright file, a binary stripped with GNU strip of the
# sections it does not need.
include(GNUInstallDirs)
include(CheckCXXSourceCompiles)

# Debian's own files (its changelog, lintian's overrides, the .deb) belong to a build
# for Linux on glibc alone: not to one for macOS, Windows or a static musl program.
set(TOVRIN_DEBIAN_PACKAGE OFF)
if(CMAKE_SYSTEM_NAME STREQUAL Linux)
  check_cxx_source_compiles("#include <cstddef>
#ifndef __GLIBC__
#error not glibc
#endif
int main() { return 0; }" TOVRIN_ON_GLIBC)
  if(TOVRIN_ON_GLIBC)
    set(TOVRIN_DEBIAN_PACKAGE ON)
  endif()
endif()

# gzip -n leaves out the name and time, so the same sources give the same package.
function(tovrin_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND gzip -9 -n -c ${source} > ${target}
    DEPENDS ${source} VERBATIM)
endfunction()
set(packaging ${CMAKE_CURRENT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging})
tovrin_gzip(${PROJECT_SOURCE_DIR}/man/tovrin.1 ${packaging}/tovrin.1.gz)
tovrin_gzip(${PROJECT_SOURCE_DIR}/man/tovrin-tree.1 ${packaging}/tovrin-tree.1.gz)
set(packaging_files ${packaging}/tovrin.1.gz ${packaging}/tovrin-tree.1.gz)
if(TOVRIN_DEBIAN_PACKAGE)
  tovrin_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${packaging}/changelog.Debian.gz)
  list(APPEND packaging_files ${packaging}/changelog.Debian.gz)
endif()
add_custom_target(tovrin_packaging ALL DEPENDS ${packaging_files})

install(TARGETS tovrin tovrin-tree RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging}/tovrin.1.gz ${packaging}/tovrin-tree.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TOVRIN_DEBIAN_PACKAGE)
  install(FILES ${packaging}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tovrin)
  # A stripped install (a package, or cmake --install --strip) also loses .comment and
  # .note, which plain GNU strip keeps.
  foreach(program tovrin tovrin-tree)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded
          --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\")
      endif()")
  endforeach()
endif()

set(CPACK_PACKAGE_NAME tovrin)
set(CPACK_PACKAGE_VENDOR "The tovrin developers")
set(CPACK_PACKAGE_CONTACT "tovrin developers <tovrin@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inline the integer constants of a Java source file")
# CPack puts the summary on the first line itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tovrin reads one Java source file, removes its integer constant declarations
and replaces every use of each constant by its value, writing the result to a
second file. tovrin-tree does the same to a whole tree of Java files in one
run, keeping the constants that other files still use.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
elseif(TOVRIN_DEBIAN_PACKAGE)
  set(CPACK_GENERATOR TGZ DEB)
else()
  set(CPACK_GENERATOR TGZ)
endif()
# The Debian package installs below /usr; the archives hold bin/ and share/ at their top.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
if(CMAKE_CROSSCOMPILING)
  # dpkg-shlibdeps knows only the libraries of the build machine's own architecture.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
