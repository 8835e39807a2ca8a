# The header-only libraries tovrin-tree uses: dtl for its diffs (Debian: libdtl-dev) and
# nlohmann/json for its JSON (nlohmann-json3-dev). Each becomes a target that adds just
# the folder holding the library's own headers (cmake/IncludeRoots.cmake), so a cross
# build (mingw) that must not see the build machine's /usr/include still finds them.
# Found outside any sysroot.
foreach(library dtl json)
  if(library STREQUAL "dtl")
    set(header dtl/dtl.hpp)
  else()
    set(header nlohmann/json.hpp)
  endif()
  find_path(TOVRIN_${library}_INCLUDE ${header}
    PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH
    DOC "The folder that holds ${header}")
  if(NOT TOVRIN_${library}_INCLUDE)
    message(FATAL_ERROR "${header} not found: tovrin-tree needs it "
      "(scripts/install-deps build installs it; or set TOVRIN_${library}_INCLUDE)")
  endif()
  get_filename_component(header_folder ${header} DIRECTORY)
  add_library(tovrin_${library} INTERFACE)
  tovrin_include_root(tovrin_${library} INTERFACE ${header_folder}
    ${TOVRIN_${library}_INCLUDE}/${header_folder} SYSTEM)
endforeach()
