# The regular-expression engine's Unicode tables (property classes, property
# names, case folding) come from the data files in data/, which
# data/extract-unicode-data.mjs writes by hand from pinned Unicode packages;
# the build needs only python3. Included by the engine's CMakeLists.txt with
# KESTRONE_GENERATED_DIR set; adds the generated sources to GREX_GENERATED_SOURCES.
set(GREX_DATA_DIR ${CMAKE_CURRENT_LIST_DIR}/data)
set(GREX_GENERATED_DIR ${KESTRONE_GENERATED_DIR}/grex)
set(GREX_GENERATED_SOURCES
  ${GREX_GENERATED_DIR}/UnicodeClassCreators.cpp
  ${GREX_GENERATED_DIR}/UnicodePropertyNameTables.cpp
  ${GREX_GENERATED_DIR}/CaseFoldTables.cpp)
set(GREX_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/gen_grex_unicode_tables.py)
add_custom_command(
  OUTPUT ${GREX_GENERATED_SOURCES} ${GREX_GENERATED_DIR}/CaseFoldReference.h
  COMMAND Python3::Interpreter ${GREX_GENERATOR} ${GREX_DATA_DIR} ${GREX_GENERATED_DIR}
  DEPENDS ${GREX_GENERATOR}
    ${GREX_DATA_DIR}/UnicodePropertyClasses.ranges
    ${GREX_DATA_DIR}/UnicodeStringClasses.txt
    ${GREX_DATA_DIR}/UnicodePropertyNames.txt
    ${GREX_DATA_DIR}/CaseFolding.txt
    ${GREX_DATA_DIR}/CaseMapping-11.txt
  COMMENT "Generating the regular-expression engine's Unicode tables")
