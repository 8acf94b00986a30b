# Runs the html5lib tree-construction runner when the suite is present, else reports
# a skip (CTest matches the message).
if(NOT IS_DIRECTORY "${SUITE}")
  message("conformance suite not found: ${SUITE}")
  return()
endif()
execute_process(COMMAND "${RUNNER}" "${SUITE}" --expectations "${EXPECTATIONS}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "html5lib tree-construction runner failed (${result})")
endif()
