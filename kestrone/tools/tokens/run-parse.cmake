# Parses the test262 language and annexB language folders when the suite is
# present, else reports a skip (CTest matches the message).
if(NOT IS_DIRECTORY "${SUITE}")
  message("conformance suite not found: ${SUITE}")
  return()
endif()
execute_process(COMMAND "${RUNNER}" --check-parse --expected-failures "${EXPECTATIONS}"
    "${SUITE}/test/language" "${SUITE}/test/annexB/language"
  RESULT_VARIABLE result OUTPUT_VARIABLE output)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "parse-only test262 run failed (${result})")
endif()
