# The declaration mode of the css-tokens tool: a style attribute printed back
# as cssText, with the unsupported name reported on the log.
add_test(NAME tools.css-tokens-declarations
  COMMAND css-tokens -d "COLOR: red !important; width: calc( 1px + 2px ); z-index: 1.5; colör: x")
set_tests_properties(tools.css-tokens-declarations PROPERTIES
  PASS_REGULAR_EXPRESSION "color: red !important; width: calc\\(1px \\+ 2px\\);\n.*CSSParser: Unsupported property: colör|CSSParser: Unsupported property: colör.*\ncolor: red !important; width: calc\\(1px \\+ 2px\\);\n")
