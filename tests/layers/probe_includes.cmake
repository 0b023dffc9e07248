# cmake -DPROBE=<file> -P probe_includes.cmake, PROBE setting TARGET, FOLDER,
# FORBIDDEN (folders it must not see), FORBIDDEN_SYSTEM (headers it must not
# find, <QObject> for the core), SOURCE_DIR, COMPILER, INCLUDES (the target's
# include path as its own compile gets it), SOURCES and TARGET_SOURCE_DIR.
# Preprocesses, with that path and from the target's own folder, one header
# of each forbidden folder, quoted and angle, and each forbidden system
# header: each must fail on that very header. The target's own first source
# must preprocess with that path, so the probe's path is the one it builds with.
cmake_minimum_required(VERSION 3.25)
include(${PROBE})
set(scratch ${CMAKE_CURRENT_BINARY_DIR}/probe-${TARGET})
file(MAKE_DIRECTORY ${scratch})
set(flags -E -std=c++20 -fPIC -iquote ${SOURCE_DIR}/${FOLDER})
foreach(_dir IN LISTS INCLUDES)
  list(APPEND flags -I${_dir})
endforeach()

function(first_header folder out)
  file(GLOB _headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h)
  list(SORT _headers)
  list(GET _headers 0 _first)
  set(${out} ${_first} PARENT_SCOPE)
endfunction()

function(probe line out_result out_text)
  file(WRITE ${scratch}/probe.cpp "${line}\n")
  execute_process(COMMAND ${COMPILER} ${flags} ${scratch}/probe.cpp -o ${scratch}/probe.i
                  RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_QUIET)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${err}" PARENT_SCOPE)
endfunction()

# Appends to faults unless line fails on header alone.
function(expect_missing line header why)
  probe("${line}" result text)
  if(result EQUAL 0)
    set(faults "${faults}${line} is found, though ${FOLDER}/ ${why}\n" PARENT_SCOPE)
  elseif(NOT text MATCHES "${header}: No such file or directory")
    set(faults "${faults}${line} fails, but not for want of the header:\n${text}\n" PARENT_SCOPE)
  endif()
endfunction()

set(faults "")
set(own "")
foreach(_source IN LISTS SOURCES)
  get_filename_component(_source ${_source} ABSOLUTE BASE_DIR ${TARGET_SOURCE_DIR})
  if(_source MATCHES "\\.cpp$" AND _source MATCHES "^${SOURCE_DIR}/${FOLDER}/")
    set(own ${_source})
    break()
  endif()
endforeach()
if(NOT own)
  string(APPEND faults "no source of its own in ${FOLDER}/\n")
else()
  probe("#include \"${own}\"" result text)
  if(NOT result EQUAL 0)
    string(APPEND faults "its own source ${own} does not preprocess with its include path:\n${text}\n")
  endif()
endif()
foreach(_folder IN LISTS FORBIDDEN)
  first_header(${_folder} header)
  expect_missing("#include \"${header}\"" ${header} "must not include ${_folder}/")
  expect_missing("#include <${header}>" ${header} "must not include ${_folder}/")
endforeach()
foreach(header IN LISTS FORBIDDEN_SYSTEM)
  expect_missing("#include <${header}>" ${header} "must not use it")
endforeach()
if(faults)
  message(FATAL_ERROR "${TARGET} (${FOLDER}/):\n${faults}")
endif()
