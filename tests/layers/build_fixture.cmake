# cmake -DFIXTURE=<dir> -DBUILD=<dir> -DLAYERS=<layers.cmake> -DINCLUDE=<line> -DEXPECT=<build|configure>
#       -P build_fixture.cmake
# Configures and builds a copy of the fixture, which must pass; then puts
# INCLUDE into a file of the lower layer. EXPECT=build: a plain rebuild of the
# configured tree must fail on that include. EXPECT=configure: configuring
# the tree again must stop on it.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${BUILD})
file(COPY ${FIXTURE}/ DESTINATION ${BUILD}/src)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${what}_result ${result} PARENT_SCOPE)
  set(${what}_output "${out}${err}" PARENT_SCOPE)
endfunction()

set(configure ${CMAKE_COMMAND} -S ${BUILD}/src -B ${BUILD}/tree -DQUILL_LAYERS=${LAYERS})
set(build ${CMAKE_COMMAND} --build ${BUILD}/tree)
run(first ${configure})
if(first_result EQUAL 0)
  run(first ${build})
endif()
if(NOT first_result EQUAL 0)
  message(FATAL_ERROR "the fixture does not build as it stands:\n${first_output}")
endif()

file(READ ${BUILD}/src/low/low.cpp source)
file(WRITE ${BUILD}/src/low/low.cpp "${INCLUDE}\n${source}")
if(EXPECT STREQUAL "configure")
  run(second ${configure})
else()
  run(second ${build})
endif()
if(second_result EQUAL 0)
  message(FATAL_ERROR "the ${EXPECT} step passed with ${INCLUDE} in low/:\n${second_output}")
endif()
string(REGEX MATCH "[\"<]([^\">]*)[\">]" _ "${INCLUDE}")
if(NOT second_output MATCHES "${CMAKE_MATCH_1}")
  message(FATAL_ERROR "the ${EXPECT} step failed, but not on ${INCLUDE}:\n${second_output}")
endif()
