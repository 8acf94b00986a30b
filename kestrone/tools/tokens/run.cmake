# Lexes the test262 folders of white space, line terminators, comments,
# punctuators, identifiers, reserved words, keywords and simple literals when
# the suite is present, else reports a skip (CTest matches the message).
if(NOT IS_DIRECTORY "${SUITE}")
  message("conformance suite not found: ${SUITE}")
  return()
endif()
set(folders white-space line-terminators comments punctuators identifiers reserved-words keywords
  literals/numeric literals/string literals/boolean literals/null)
set(paths)
foreach(folder ${folders})
  list(APPEND paths "${SUITE}/test/language/${folder}")
endforeach()
execute_process(COMMAND "${RUNNER}" --check --expected-failures "${EXPECTATIONS}" ${paths} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lexer-only test262 run failed (${result})")
endif()
