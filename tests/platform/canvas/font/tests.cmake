# The font tests see only the project's fonts (DejaVu) through this file.
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_TEST_FONTCONFIG_FILE="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/fonts.conf")
# The reviewed images of the text pixel tests, and where failures write theirs.
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_CANVAS_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/expected"
  VEXA_CANVAS_FAILURE_DIR="${CMAKE_CURRENT_BINARY_DIR}")
# The committed box test font is what its script makes, byte for byte.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME fonts.box_font_reproducible
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/make_box_font.py
    --check ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/box/VexaBox.ttf)
set_tests_properties(fonts.box_font_reproducible PROPERTIES LABELS unit)
