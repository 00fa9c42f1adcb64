# The resource-text files and the default configuration file in the program
# directory.
# The main texts come from qzwtxt1.txt and the per-area sources beside it in
# qzwtxt1/ (one per subsystem area, so that no two areas edit one file).
file(GLOB qzwtxt1_parts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/text/qzwtxt1/*.txt)
list(SORT qzwtxt1_parts)
calcora_ri(QZWTXT1.RI SOURCES ${PROJECT_SOURCE_DIR}/resources/text/qzwtxt1.txt ${qzwtxt1_parts} COMPRESS)
calcora_ri(TSQADDIN.RI SOURCES ${PROJECT_SOURCE_DIR}/resources/text/tsqaddin.txt COMPRESS)

add_custom_command(
  OUTPUT ${CALCORA_BIN_DIR}/QzrR5.INI
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/ini/QzrR5.INI ${CALCORA_BIN_DIR}/QzrR5.INI
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/ini/QzrR5.INI
  COMMENT "Default QzrR5.INI"
  VERBATIM)
add_custom_target(default_ini ALL DEPENDS ${CALCORA_BIN_DIR}/QzrR5.INI)

# The resource-text tests write .RI files of their own.
target_link_libraries(core_app_tests PRIVATE ritc_writer)
