# The frame class table (class ids, names, type-query answers) and the frame
# classes that are plain block boxes for now are generated into the build
# tree from one data file.
set(FRAME_CLASSES_DATA ${CMAKE_CURRENT_LIST_DIR}/FrameClasses.json)
set(FRAME_CLASSES_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/gen_frame_classes.py)
set(FRAME_CLASSES_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${FRAME_CLASSES_OUT}/core/layout/FrameClassTable.h
    ${FRAME_CLASSES_OUT}/core/layout/FrameClassTable.cpp
    ${FRAME_CLASSES_OUT}/core/layout/FrameClassesGenerated.h
  COMMAND Python3::Interpreter ${FRAME_CLASSES_SCRIPT} ${FRAME_CLASSES_DATA} ${FRAME_CLASSES_OUT}
  DEPENDS ${FRAME_CLASSES_SCRIPT} ${FRAME_CLASSES_DATA} ${PROJECT_SOURCE_DIR}/scripts/generator_support.py
  COMMENT "Generating the frame class table"
  VERBATIM)
target_sources(quendril PRIVATE
  ${FRAME_CLASSES_OUT}/core/layout/FrameClassTable.h
  ${FRAME_CLASSES_OUT}/core/layout/FrameClassTable.cpp
  ${FRAME_CLASSES_OUT}/core/layout/FrameClassesGenerated.h)
target_include_directories(quendril PUBLIC ${FRAME_CLASSES_OUT})
