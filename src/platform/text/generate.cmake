# The character encodings and their labels, generated from TextEncodingLabels.txt.
set(VEXA_ENCODING_LABELS_DATA ${CMAKE_CURRENT_LIST_DIR}/TextEncodingLabels.txt)
set(VEXA_ENCODING_LABELS_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/gen_text_encoding_labels.py)
set(VEXA_ENCODING_LABELS_HEADER ${CMAKE_CURRENT_BINARY_DIR}/generated/platform/text/TextEncodingLabelTable.h)
add_custom_command(
  OUTPUT ${VEXA_ENCODING_LABELS_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated/platform/text
  COMMAND Python3::Interpreter ${VEXA_ENCODING_LABELS_SCRIPT} ${VEXA_ENCODING_LABELS_DATA} ${VEXA_ENCODING_LABELS_HEADER}
  DEPENDS ${VEXA_ENCODING_LABELS_DATA} ${VEXA_ENCODING_LABELS_SCRIPT}
  COMMENT "Generating the character encoding labels"
  VERBATIM)
target_sources(quendril PRIVATE ${VEXA_ENCODING_LABELS_HEADER})
