# The core is built as layers, each a static library that links only the
# layers below it. quill_layer(<target> <folder> [BELOW <layers>...]) makes
# the library from the folder's sources and stops the configure step when a
# file of the folder includes a header of any other folder of the project that
# is not one of its layers below, or when a layer links Qt.
#
# A file of folder F may include "G/x.h" only when G is F or a folder of the
# layers below: a quoted include naming another project folder is refused.

function(quill_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 LAYER "" "" "BELOW")
  set(_dir ${PROJECT_SOURCE_DIR}/${folder})
  file(GLOB _sources CONFIGURE_DEPENDS ${_dir}/*.cpp)
  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${LAYER_BELOW})

  # What this layer may include: its own folder and those of every layer below.
  set(_allowed ${folder})
  foreach(_below IN LISTS LAYER_BELOW)
    get_target_property(_below_allowed ${_below} QUILL_LAYER_FOLDERS)
    list(APPEND _allowed ${_below_allowed})
  endforeach()
  list(REMOVE_DUPLICATES _allowed)
  set_target_properties(${target} PROPERTIES QUILL_LAYER_FOLDERS "${_allowed}")

  file(GLOB _files CONFIGURE_DEPENDS ${_dir}/*.h ${_dir}/*.cpp)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(_line IN LISTS _includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" _included "${_line}")
      if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${_included} AND NOT _included IN_LIST _allowed)
        file(RELATIVE_PATH _shown ${PROJECT_SOURCE_DIR} ${_file})
        list(JOIN _allowed ", " _may)
        message(FATAL_ERROR "layer ${target}: ${_shown} includes a higher layer or another part (${_included}/); "
                            "it may include only ${_may}")
      endif()
    endforeach()
  endforeach()
endfunction()

# Run after every layer is complete: no layer of the core links Qt.
function(quill_check_no_qt)
  foreach(_target IN LISTS ARGN)
    get_target_property(_libs ${_target} LINK_LIBRARIES)
    foreach(_lib IN LISTS _libs)
      if(_lib MATCHES "Qt")
        message(FATAL_ERROR "the core layer ${_target} must not link Qt (found ${_lib})")
      endif()
    endforeach()
  endforeach()
endfunction()
