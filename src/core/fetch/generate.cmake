# The HTTP reason phrases, generated from ReasonPhrases.txt.
set(VEXA_REASON_PHRASES_DATA ${CMAKE_CURRENT_LIST_DIR}/ReasonPhrases.txt)
set(VEXA_REASON_PHRASES_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/gen_reason_phrases.py)
set(VEXA_REASON_PHRASES_HEADER ${CMAKE_CURRENT_BINARY_DIR}/generated/core/fetch/ReasonPhraseTable.h)
add_custom_command(
  OUTPUT ${VEXA_REASON_PHRASES_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated/core/fetch
  COMMAND Python3::Interpreter ${VEXA_REASON_PHRASES_SCRIPT} ${VEXA_REASON_PHRASES_DATA} ${VEXA_REASON_PHRASES_HEADER}
  DEPENDS ${VEXA_REASON_PHRASES_DATA} ${VEXA_REASON_PHRASES_SCRIPT}
  COMMENT "Generating the HTTP reason phrases"
  VERBATIM)
target_sources(quendril PRIVATE ${VEXA_REASON_PHRASES_HEADER})
