# Runs the test262 runner (RUNNER, then the arguments in ARGS, a list) and
# checks its exit status (STATUS) and that its output matches every regular
# expression of the list REQUIRED: the runner's own tests use it to see a
# crash, a time-out and a regression reported as such.
execute_process(COMMAND "${RUNNER}" ${ARGS} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL STATUS)
  message(FATAL_ERROR "exit status ${result}, expected ${STATUS}")
endif()
foreach(pattern IN LISTS REQUIRED)
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "the output does not match: ${pattern}")
  endif()
endforeach()
