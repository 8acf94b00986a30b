# The font tests see only the project's fonts (DejaVu) through this file.
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_TEST_FONTCONFIG_FILE="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/fonts.conf")
