# The layers are kept by the compiler. No target sees the project's root:
# each folder's headers are reached through an include root of their own in
# the build tree, <build>/layers/<folder>/, which holds one link, <folder>,
# to the source folder. A target gets the root of its own folder, and every
# library passes its root on to those that link it, so a target can include
# exactly the folders of what it links: `#include "settings/x.h"` (or
# <settings/x.h>) in engine/ names no file there and fails to compile, in a
# plain build of a configured tree too. The links keep every include written
# as "engine/x.h".
#
#   quill_layer(<target> <folder> [BELOW <layers>...])  a core layer: a static
#       library of the folder's sources, linking only the layers below it
#   quill_folder(<target> <folder>)  any other target: its folder's headers
#
# Both note the target, so tests/layers/ can try every target's include path.

# The include root of folder, made once.
function(quill_folder_root folder out)
  set(_root ${CMAKE_BINARY_DIR}/layers/${folder})
  if(NOT IS_SYMLINK ${_root}/${folder})
    file(MAKE_DIRECTORY ${_root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${_root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${_root} PARENT_SCOPE)
endfunction()

function(quill_folder target folder)
  quill_folder_root(${folder} _root)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${_root})
  elseif(_type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
    target_include_directories(${target} PUBLIC ${_root})
  else()  # programs and loadable modules pass nothing on
    target_include_directories(${target} PRIVATE ${_root})
  endif()
  set_property(GLOBAL APPEND PROPERTY QUILL_FOLDER_TARGETS ${target})
  set_target_properties(${target} PROPERTIES QUILL_FOLDER ${folder})
  get_property(_checked GLOBAL PROPERTY QUILL_CHECKED_FOLDERS)
  if(NOT folder IN_LIST _checked)
    set_property(GLOBAL APPEND PROPERTY QUILL_CHECKED_FOLDERS ${folder})
    quill_refuse_climbing_includes(${folder})
  endif()
endfunction()

function(quill_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 LAYER "" "" "BELOW")
  file(GLOB _sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  add_library(${target} STATIC ${_sources})
  quill_folder(${target} ${folder})
  foreach(_below IN LISTS LAYER_BELOW)
    get_target_property(_is_layer ${_below} QUILL_LAYER)
    if(NOT _is_layer)
      message(FATAL_ERROR "layer ${target}: ${_below} is no layer of the core; a layer stands on layers only")
    endif()
  endforeach()
  target_link_libraries(${target} PUBLIC ${LAYER_BELOW})
  set_target_properties(${target} PROPERTIES QUILL_LAYER TRUE)
endfunction()

# The one include the roots cannot stop climbs out of the file's own folder
# ("../settings/x.h") or names an absolute path: refused early, when the tree
# is configured, in every folder given to quill_folder.
function(quill_refuse_climbing_includes folder)
  file(GLOB _files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _bad REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](/|[^\">]*\\.\\./)")
    if(_bad)
      file(RELATIVE_PATH _shown ${PROJECT_SOURCE_DIR} ${_file})
      message(FATAL_ERROR "${_shown}: ${_bad}: an include names a project header by its folder (\"engine/x.h\"), "
                          "never by a path that climbs out or starts at /")
    endif()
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
