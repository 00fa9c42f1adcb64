# Build steps of core/app: the resource-text files and the default
# configuration file in the program directory.
if(COMMAND calcora_ri)
  calcora_ri(QZWTXT1.RI SOURCE ${PROJECT_SOURCE_DIR}/resources/text/qzwtxt1.txt COMPRESS)
  calcora_ri(TSQADDIN.RI SOURCE ${PROJECT_SOURCE_DIR}/resources/text/tsqaddin.txt COMPRESS)
endif()

add_custom_command(
  OUTPUT ${CALCORA_BIN_DIR}/QzrR5.INI
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/ini/QzrR5.INI ${CALCORA_BIN_DIR}/QzrR5.INI
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/ini/QzrR5.INI
  COMMENT "Default QzrR5.INI"
  VERBATIM)
add_custom_target(default_ini ALL DEPENDS ${CALCORA_BIN_DIR}/QzrR5.INI)

# Test executable of this area (the subsystem's glob only finds top-level
# tests/ folders). The tests read the files above and the country driver
# from the program directory; the .RI tests also use the writer of ritc.
file(GLOB core_app_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*.cpp)
if(core_app_test_sources AND NOT TARGET core_app_tests)
  calcora_tests(core_app_tests SOURCES ${core_app_test_sources} DEPS core)
endif()
if(TARGET core_app_tests)
  add_dependencies(core_app_tests default_ini)
  foreach(dep ri_qzwtxt1 ri_tsqaddin)
    if(TARGET ${dep})
      add_dependencies(core_app_tests ${dep})
    endif()
  endforeach()
  # Defined later, by platform/outside.
  if(EXISTS ${PROJECT_SOURCE_DIR}/platform/outside/QZWUSF/CMakeLists.txt)
    add_dependencies(core_app_tests QZWUSF)
  endif()
  if(TARGET ritc_writer)
    target_link_libraries(core_app_tests PRIVATE ritc_writer)
  endif()
endif()

