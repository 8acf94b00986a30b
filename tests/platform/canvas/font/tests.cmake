# The font tests see only the project's fonts (DejaVu) through this file.
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_TEST_FONTCONFIG_FILE="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/fonts.conf")
# The reviewed images of the text pixel tests, and where failures write theirs.
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_CANVAS_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/expected"
  VEXA_CANVAS_FAILURE_DIR="${CMAKE_CURRENT_BINARY_DIR}")
