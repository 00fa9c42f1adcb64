# Test executable of this area (the subsystem's glob only finds top-level
# tests/ folders). The tests load the country driver from the program
# directory.
file(GLOB core_text_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*.cpp)
if(core_text_test_sources AND NOT TARGET core_text_tests)
  calcora_tests(core_text_tests SOURCES ${core_text_test_sources} DEPS core)
endif()
if(TARGET core_text_tests AND EXISTS ${PROJECT_SOURCE_DIR}/platform/outside/QZWUSF/CMakeLists.txt)
  add_dependencies(core_text_tests QZWUSF)
endif()
