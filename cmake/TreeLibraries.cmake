# The header-only libraries tovrin-tree uses: dtl for its diffs (Debian: libdtl-dev) and
# nlohmann/json for its JSON (nlohmann-json3-dev). Each becomes a target that adds just
# the folder holding the library's own headers, so a cross build (mingw) that must not
# see the build machine's /usr/include still finds them. Found outside any sysroot.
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
  # Only the library's folder is copied into the include path: a folder of its own
  # beside the build, holding a link to it.
  set(shim ${CMAKE_BINARY_DIR}/include-${library})
  get_filename_component(header_folder ${header} DIRECTORY)
  file(MAKE_DIRECTORY ${shim})
  file(CREATE_LINK ${TOVRIN_${library}_INCLUDE}/${header_folder} ${shim}/${header_folder} SYMBOLIC)
  add_library(tovrin_${library} INTERFACE)
  target_include_directories(tovrin_${library} SYSTEM INTERFACE ${shim})
endforeach()
