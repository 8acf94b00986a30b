# Runs the token-dump tool on INPUT and compares its output with EXPECTED.
execute_process(COMMAND "${TOOL}" "${INPUT}" OUTPUT_VARIABLE actual RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kestrone-tokens failed (${result}):\n${actual}")
endif()
file(READ "${EXPECTED}" expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "token dump differs from ${EXPECTED}:\n${actual}")
endif()
