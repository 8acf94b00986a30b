# The named character reference table, generated from HTMLEntityNames.txt.
set(VEXA_ENTITY_DATA ${CMAKE_CURRENT_LIST_DIR}/HTMLEntityNames.txt)
set(VEXA_ENTITY_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/gen_html_entities.py)
set(VEXA_ENTITY_TABLE ${CMAKE_CURRENT_BINARY_DIR}/generated/HTMLEntityTable.cpp)
add_custom_command(
  OUTPUT ${VEXA_ENTITY_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${VEXA_ENTITY_SCRIPT} ${VEXA_ENTITY_DATA} ${VEXA_ENTITY_TABLE}
  DEPENDS ${VEXA_ENTITY_DATA} ${VEXA_ENTITY_SCRIPT}
  COMMENT "Generating the named character reference table"
  VERBATIM)
target_sources(quendril PRIVATE ${VEXA_ENTITY_TABLE})

# The tag-name lookup, generated from HTMLTagNames.txt.
set(VEXA_TAG_NAME_DATA ${CMAKE_CURRENT_LIST_DIR}/HTMLTagNames.txt)
set(VEXA_TAG_NAME_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/gen_html_tag_names.py)
set(VEXA_TAG_NAME_LOOKUP ${CMAKE_CURRENT_BINARY_DIR}/generated/HTMLTagNameLookup.cpp)
add_custom_command(
  OUTPUT ${VEXA_TAG_NAME_LOOKUP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${VEXA_TAG_NAME_SCRIPT} ${VEXA_TAG_NAME_DATA} ${VEXA_TAG_NAME_LOOKUP}
  DEPENDS ${VEXA_TAG_NAME_DATA} ${VEXA_TAG_NAME_SCRIPT}
  COMMENT "Generating the HTML tag-name lookup"
  VERBATIM)
target_sources(quendril PRIVATE ${VEXA_TAG_NAME_LOOKUP})

# The tree builder's tag enumeration and categories, generated from HTMLTreeBuilderTags.txt.
set(VEXA_TREE_TAG_DATA ${CMAKE_CURRENT_LIST_DIR}/HTMLTreeBuilderTags.txt)
set(VEXA_TREE_TAG_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/gen_html_tree_builder_tags.py)
set(VEXA_TREE_TAG_HEADER ${CMAKE_CURRENT_BINARY_DIR}/generated/core/html/parser/HTMLTreeBuilderTags.h)
add_custom_command(
  OUTPUT ${VEXA_TREE_TAG_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated/core/html/parser
  COMMAND Python3::Interpreter ${VEXA_TREE_TAG_SCRIPT} ${VEXA_TREE_TAG_DATA} ${VEXA_TREE_TAG_HEADER}
  DEPENDS ${VEXA_TREE_TAG_DATA} ${VEXA_TREE_TAG_SCRIPT}
  COMMENT "Generating the tree builder's tag table"
  VERBATIM)
target_sources(quendril PRIVATE ${VEXA_TREE_TAG_HEADER})
target_include_directories(quendril PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)

# The DOCTYPE identifiers of the compatibility modes, generated from HTMLQuirksIdentifiers.txt.
set(VEXA_QUIRKS_DATA ${CMAKE_CURRENT_LIST_DIR}/HTMLQuirksIdentifiers.txt)
set(VEXA_QUIRKS_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/gen_html_quirks_identifiers.py)
set(VEXA_QUIRKS_HEADER ${CMAKE_CURRENT_BINARY_DIR}/generated/core/html/parser/HTMLQuirksIdentifiers.h)
add_custom_command(
  OUTPUT ${VEXA_QUIRKS_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated/core/html/parser
  COMMAND Python3::Interpreter ${VEXA_QUIRKS_SCRIPT} ${VEXA_QUIRKS_DATA} ${VEXA_QUIRKS_HEADER}
  DEPENDS ${VEXA_QUIRKS_DATA} ${VEXA_QUIRKS_SCRIPT}
  COMMENT "Generating the DOCTYPE identifier lists"
  VERBATIM)
target_sources(quendril PRIVATE ${VEXA_QUIRKS_HEADER})
