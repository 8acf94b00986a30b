# The layout pages: each NAME.html laid out by vexa-snapshot at 800x600 and
# its boxes compared with NAME.json. The pages known to fail are listed in
# expected-failures.txt: a new failure fails the test, a known one does not.
add_test(NAME layout.pages
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/run-layout-pages.py
    --snapshot $<TARGET_FILE:vexa-snapshot> --pages ${CMAKE_CURRENT_LIST_DIR}
    --expectations ${CMAKE_CURRENT_LIST_DIR}/expected-failures.txt)
set_tests_properties(layout.pages PROPERTIES LABELS unit TIMEOUT 600
  ENVIRONMENT "FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/tests/platform/canvas/font/fonts.conf")
