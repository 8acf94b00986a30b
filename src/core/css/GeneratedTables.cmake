# The CSS name tables (properties, units, named colours, keywords, media
# features, pseudo names) are generated into the build tree from one data file.
set(CSS_NAMES_DATA ${CMAKE_CURRENT_LIST_DIR}/CSSNames.json)
set(CSS_NAMES_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/gen_css_names.py)
set(CSS_NAMES_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${CSS_NAMES_OUT}/core/css/CSSNamesGenerated.h ${CSS_NAMES_OUT}/core/css/CSSNamesGenerated.cpp
  COMMAND Python3::Interpreter ${CSS_NAMES_SCRIPT} ${CSS_NAMES_DATA} ${CSS_NAMES_OUT}
  DEPENDS ${CSS_NAMES_SCRIPT} ${CSS_NAMES_DATA} ${PROJECT_SOURCE_DIR}/scripts/generator_support.py
  COMMENT "Generating the CSS name tables"
  VERBATIM)
target_sources(quendril PRIVATE
  ${CSS_NAMES_OUT}/core/css/CSSNamesGenerated.h ${CSS_NAMES_OUT}/core/css/CSSNamesGenerated.cpp)
target_include_directories(quendril PUBLIC ${CSS_NAMES_OUT})
