# The rare-data kind table of computed styles is generated into the build
# tree from one data file.
set(RARE_DATA_KINDS_DATA ${CMAKE_CURRENT_LIST_DIR}/RareDataKinds.json)
set(RARE_DATA_KINDS_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/gen_rare_data_kinds.py)
set(RARE_DATA_KINDS_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${RARE_DATA_KINDS_OUT}/core/style/RareDataKindsGenerated.h
    ${RARE_DATA_KINDS_OUT}/core/style/RareDataKindsGenerated.cpp
  COMMAND Python3::Interpreter ${RARE_DATA_KINDS_SCRIPT} ${RARE_DATA_KINDS_DATA} ${RARE_DATA_KINDS_OUT}
  DEPENDS ${RARE_DATA_KINDS_SCRIPT} ${RARE_DATA_KINDS_DATA} ${PROJECT_SOURCE_DIR}/scripts/generator_support.py
  COMMENT "Generating the rare-data kind table of computed styles"
  VERBATIM)
target_sources(quendril PRIVATE
  ${RARE_DATA_KINDS_OUT}/core/style/RareDataKindsGenerated.h
  ${RARE_DATA_KINDS_OUT}/core/style/RareDataKindsGenerated.cpp)
target_include_directories(quendril PUBLIC ${RARE_DATA_KINDS_OUT})
