# Test executable of this area (the subsystem's glob only finds top-level
# tests/ folders).
file(GLOB model_numbers_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*.cpp)
if(model_numbers_test_sources AND NOT TARGET model_numbers_tests)
  calcora_tests(model_numbers_tests SOURCES ${model_numbers_test_sources} DEPS model)
endif()
# The format list comes from the resource library in the program directory.
if(TARGET model_numbers_tests AND EXISTS ${PROJECT_SOURCE_DIR}/resources/CMakeLists.txt)
  add_dependencies(model_numbers_tests QZWHEAP)
endif()
if(TARGET model_numbers_tests AND TARGET default_ini)
  add_dependencies(model_numbers_tests default_ini)
endif()
# The month names, time patterns and currency texts of the shipped
# resource-text file.
if(TARGET model_numbers_tests AND TARGET ri_qzwtxt1)
  add_dependencies(model_numbers_tests ri_qzwtxt1)
endif()
