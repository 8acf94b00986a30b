# The reviewed images of the box painting tests, and where failures write
# theirs.
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_CANVAS_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/expected"
  VEXA_CANVAS_FAILURE_DIR="${CMAKE_CURRENT_BINARY_DIR}")
# Text is painted in the project's box test font.
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_TEST_FONTCONFIG_FILE="${CMAKE_SOURCE_DIR}/tests/platform/canvas/font/fonts.conf")
