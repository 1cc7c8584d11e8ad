# The folders of the source tree are layers: each may include the headers of
# its own folder and of the folders it is declared to use, nothing else.
#
# Every layer gets an include folder of its own in the build tree that holds
# links to exactly those folders, so "#include "flow/..."" from catalog/ finds
# no such file. A use may name a subfolder ("tests/kit"): only that subfolder
# is linked. Each header of a layer is also compiled on its own with the
# layer's include folder, so a header cannot lean on an upper layer either.

set(TAGSCR_LAYER_ROOT ${PROJECT_BINARY_DIR}/layers)

# tagscr_layer_includes(TARGET FOLDER USES folder...)
# Gives TARGET the include folder of FOLDER and of the folders it uses.
function(tagscr_layer_includes target folder)
  cmake_parse_arguments(LAYER "" "" "USES" ${ARGN})
  set(root ${TAGSCR_LAYER_ROOT}/${target})
  foreach(seen ${folder} ${LAYER_USES})
    get_filename_component(parent ${root}/${seen} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${seen})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${seen} ${root}/${seen} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# tagscr_layer(TARGET FOLDER USES folder... [LINKS target...])
# Declares the static library TARGET of FOLDER's layer: its include folder,
# the libraries it links (the layers below it and any outside library), and
# a check that compiles each header of FOLDER on its own.
function(tagscr_layer target folder)
  cmake_parse_arguments(LAYER "" "" "USES;LINKS" ${ARGN})
  tagscr_layer_includes(${target} ${folder} USES ${LAYER_USES})
  target_link_libraries(${target} PUBLIC ${LAYER_LINKS} PRIVATE tagscr_warnings)
  tagscr_header_check(${target} ${folder} USES ${LAYER_USES} LINKS ${LAYER_LINKS})
endfunction()

# A subfolder with a CMakeLists.txt of its own is a layer of its own: its
# headers are checked there, with its own uses.
function(tagscr_header_of_own_layer result header folder)
  get_filename_component(dir ${header} DIRECTORY)
  set(${result} TRUE PARENT_SCOPE)
  while(NOT dir STREQUAL folder AND NOT dir STREQUAL "")
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      set(${result} FALSE PARENT_SCOPE)
      return()
    endif()
    get_filename_component(dir ${dir} DIRECTORY)
  endwhile()
endfunction()

function(tagscr_header_check target folder)
  cmake_parse_arguments(LAYER "" "" "USES;LINKS" ${ARGN})
  file(GLOB_RECURSE headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.hpp)
  set(checks)
  foreach(header ${headers})
    tagscr_header_of_own_layer(own ${header} ${folder})
    if(NOT own)
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${header}" stem)
    set(check ${TAGSCR_LAYER_ROOT}/header_checks/${stem}.cpp)
    set(text "#include \"${header}\"\n")
    if(EXISTS ${check})
      file(READ ${check} old)
    endif()
    if(NOT EXISTS ${check} OR NOT old STREQUAL text)
      file(WRITE ${check} "${text}")
    endif()
    list(APPEND checks ${check})
  endforeach()
  if(checks)
    add_library(${target}_headers OBJECT ${checks})
    tagscr_layer_includes(${target}_headers ${folder} USES ${LAYER_USES})
    target_link_libraries(${target}_headers PRIVATE ${LAYER_LINKS} tagscr_warnings)
  endif()
endfunction()
