# tovrin_include_root(TARGET SCOPE NAME FOLDER [SYSTEM]): lets TARGET (and, with
# SCOPE PUBLIC or INTERFACE, whatever links it) include FOLDER's headers as
# "NAME/header.h", and nothing else. The include root is a folder of its own beside the
# build that holds a single link, NAME, to FOLDER, so no other folder beside FOLDER
# becomes reachable through it.
function(tovrin_include_root target scope name folder)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  file(MAKE_DIRECTORY ${root})
  get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  if("SYSTEM" IN_LIST ARGN)
    target_include_directories(${target} SYSTEM ${scope} ${root})
  else()
    target_include_directories(${target} ${scope} ${root})
  endif()
endfunction()
