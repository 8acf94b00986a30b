# The brand checks of ScriptWrappable and the interface table, generated from
# WebInterfaces.txt (the bindings generator reads the same list).
set(VEXA_INTERFACES_DATA ${CMAKE_CURRENT_LIST_DIR}/WebInterfaces.txt)
set(VEXA_INTERFACES_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/gen_web_interfaces.py)
set(VEXA_INTERFACES_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${VEXA_INTERFACES_OUT}/binding/WebInterfaceBrandChecks.h
    ${VEXA_INTERFACES_OUT}/binding/WebInterfaceIds.h
    ${VEXA_INTERFACES_OUT}/binding/WebInterfaceTable.cpp
  COMMAND Python3::Interpreter ${VEXA_INTERFACES_SCRIPT} ${VEXA_INTERFACES_DATA} ${VEXA_INTERFACES_OUT}
  DEPENDS ${VEXA_INTERFACES_DATA} ${VEXA_INTERFACES_SCRIPT}
  COMMENT "Generating the web interface brand checks"
  VERBATIM)
target_sources(quendril PRIVATE
  ${VEXA_INTERFACES_OUT}/binding/WebInterfaceBrandChecks.h
  ${VEXA_INTERFACES_OUT}/binding/WebInterfaceIds.h
  ${VEXA_INTERFACES_OUT}/binding/WebInterfaceTable.cpp)
target_include_directories(quendril PUBLIC ${VEXA_INTERFACES_OUT})
