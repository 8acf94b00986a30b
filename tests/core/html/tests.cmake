# The checked-in element factory tables and user-agent text match their data
# files (a data edit without regenerating fails here).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME core_html.GeneratedSourcesMatchTheirData
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/gen_html_element_factory.py --check
    ${PROJECT_SOURCE_DIR}/src/core/html/HTMLElementTags.in ${PROJECT_SOURCE_DIR}/src/core/html)
add_test(NAME core_html.UserAgentTextMatchesItsData
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/gen_user_agent_style_sheet.py --check
    ${PROJECT_SOURCE_DIR}/src/core/html/UserAgentStyleSheet.css ${PROJECT_SOURCE_DIR}/src/core/html)
set_tests_properties(core_html.GeneratedSourcesMatchTheirData core_html.UserAgentTextMatchesItsData
  PROPERTIES LABELS unit)
