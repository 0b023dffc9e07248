# cmake -DPROGRAM=<file> -P links_no_qt.cmake
# The program, and every library it loads at start, link no Qt: the run
# without a window never loads the toolkit (its window is a module loaded
# only to show it).
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd cannot read ${PROGRAM}")
endif()
if(NOT libraries MATCHES "libquillcore\\.so => /")
  message(FATAL_ERROR "${PROGRAM} does not load the core's library:\n${libraries}")
endif()
string(REGEX MATCHALL "[^\n]*libQt[^\n]*" qt "${libraries}")
if(qt)
  list(JOIN qt "\n" qt)
  message(FATAL_ERROR "${PROGRAM} loads Qt at start:\n${qt}")
endif()
