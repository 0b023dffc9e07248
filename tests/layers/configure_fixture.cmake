# cmake -DFIXTURE=<dir> -DBUILD=<dir> -DLAYERS=<layers.cmake> -DEXPECT=<pass|fail> -P configure_fixture.cmake
# Configures a fixture and checks that the configure step passes or fails as
# expected, and that a failure names the layer check.
file(REMOVE_RECURSE ${BUILD})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${BUILD} -DQUILL_LAYERS=${LAYERS}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "fail")
  if(result EQUAL 0)
    message(FATAL_ERROR "the configure step passed despite the upward include:\n${out}")
  endif()
  if(NOT err MATCHES "includes a higher layer")
    message(FATAL_ERROR "the configure step failed, but not on the layer check:\n${err}")
  endif()
elseif(NOT result EQUAL 0)
  message(FATAL_ERROR "the configure step failed:\n${err}")
endif()
