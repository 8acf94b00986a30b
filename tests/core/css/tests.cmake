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
# The longhand parsers through the tool: refused values leave nothing, the
# accepted ones print their stored form.
add_test(NAME tools.css-tokens-longhands
  COMMAND css-tokens -d "font-size: 12; line-height: 1.5; font-weight: 750; object-position: center top 10px; clip: rect(1.7px, -3px, 0, 4em); grid-template-columns: repeat(2.9, 10px) 1fr); grid-area: 2; counter-reset: c 99999999999; box-shadow: 1px 1px red blue; will-change: transform opacity; fill: url(#g) red")
set_tests_properties(tools.css-tokens-longhands PROPERTIES
  PASS_REGULAR_EXPRESSION "^line-height: 1\\.5; object-position: center top 10px; clip: rect\\(1px, 0px, 0px, 4em\\); grid-template-columns: repeat\\(2, 10px\\) 1fr; grid-area: 2 / auto / auto / auto; counter-reset: c 2147483647; fill: url\\(\"#g\"\\);\n")
# The read-back mode: getPropertyValue of shorthands and longhands after a
# style attribute.
add_test(NAME tools.css-tokens-read-back
  COMMAND css-tokens -p "border,border-top,margin,border-radius,outline,transform,filter"
    "border: 1px solid red; border-top-width: 2px; margin: 1px 2px 1px 2px; border-radius: 10px 20px / 5px; outline: thin dotted; transform: translateX(5px) rotate(45deg); filter: blur()")
set_tests_properties(tools.css-tokens-read-back PROPERTIES
  PASS_REGULAR_EXPRESSION "border: solid red\nborder-top: 2px solid red\nmargin: 1px 2px\nborder-radius: 10px 20px / 5px\noutline: thin dotted\ntransform: translateX\\(5px\\) rotate\\(45deg\\)\nfilter: blur\\(0px\\)\n")
# The composite shorthands read back through the tool: lossy on purpose
# where the getters are (font without its family, overflow auto for unequal
# axes, animation without fill-mode); background layers keep their commas
# inside gradients, and a position repeating its axis is refused.
add_test(NAME tools.css-tokens-composite-shorthands
  COMMAND css-tokens -p "flex,flex-flow,font,font-family,list-style,overflow,text-decoration,grid-template,transition,animation,background,background-position"
    "flex: 2; flex-flow: wrap row; font: italic bold 12px/1.5 Arial; list-style: inside square; overflow-x: hidden; overflow-y: scroll; text-decoration: underline red; grid-template: \"a b\" 10px \"c d\" / 1fr 1fr; transition-property: opacity, color; transition-duration: 1s; animation: spin 2s; background: url(a.png) no-repeat, linear-gradient(red, blue) 10px 20px / 50% auto red; background-position: right 10px right 20px")
set_tests_properties(tools.css-tokens-composite-shorthands PROPERTIES
  PASS_REGULAR_EXPRESSION "^flex: 2 1 0%\nflex-flow: initial wrap\nfont: italic bold 12px/1\\.5\nfont-family: Arial\nlist-style: inside square\noverflow: auto\ntext-decoration: underline red\ngrid-template: 10px auto / 1fr 1fr / \"a b\" \"c d\"\ntransition: opacity 1s initial initial, color initial initial initial\nanimation: \"spin\" 2s initial initial initial initial initial\nbackground: url\\(\"a\\.png\"\\) no-repeat, linear-gradient\\(red, blue\\) 10px 20px  / 50% auto red\nbackground-position: initial, 10px 20px\n")
