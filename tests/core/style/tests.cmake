# The declaration mode of the css-tokens tool: a style attribute printed back
# as cssText, with the unsupported name reported on the log.
add_test(NAME tools.css-tokens-declarations
  COMMAND css-tokens -d "COLOR: red !important; width: calc( 1px + 2px ); z-index: 1.5; colör: x")
set_tests_properties(tools.css-tokens-declarations PROPERTIES
  PASS_REGULAR_EXPRESSION "color: red !important; width: calc\\(1px \\+ 2px\\);\n.*CSSParser: Unsupported property: colör|CSSParser: Unsupported property: colör.*\ncolor: red !important; width: calc\\(1px \\+ 2px\\);\n")

# The style-sheet mode: two rules for a selector list, an @import after a rule
# dropped, a bad media query read as "not all".
add_test(NAME tools.css-tokens-sheet
  COMMAND css-tokens -s "h1, h2 { color: red } @import 'a.css'; @media screen, (bad), print { p { color: blue } }")
set_tests_properties(tools.css-tokens-sheet PROPERTIES
  PASS_REGULAR_EXPRESSION "h1 { color: red; }\nh2 { color: red; }\n@media screen, not all, print { \n  p { color: blue; }\n }\n"
  FAIL_REGULAR_EXPRESSION "@import")
# The selector mode: texts with their specificities.
add_test(NAME tools.css-tokens-selectors COMMAND css-tokens -q "#a .b p, li:nth-child(odd)::before")
set_tests_properties(tools.css-tokens-selectors PROPERTIES
  PASS_REGULAR_EXPRESSION "#a \\.b p specificity=0x010101\nli:nth-child\\(2n\\+1\\)::before specificity=0x000102\n")
# The read-back mode: getPropertyValue of shorthands and longhands after a
# style attribute.
add_test(NAME tools.css-tokens-read-back
  COMMAND css-tokens -p "border,border-top,margin,border-radius,outline,transform,filter"
    "border: 1px solid red; border-top-width: 2px; margin: 1px 2px 1px 2px; border-radius: 10px 20px / 5px; outline: thin dotted; transform: translateX(5px) rotate(45deg); filter: blur()")
set_tests_properties(tools.css-tokens-read-back PROPERTIES
  PASS_REGULAR_EXPRESSION "border: solid red\nborder-top: 2px solid red\nmargin: 1px 2px\nborder-radius: 10px 20px / 5px\noutline: thin dotted\ntransform: translateX\\(5px\\) rotate\\(45deg\\)\nfilter: blur\\(0px\\)\n")
