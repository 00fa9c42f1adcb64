# Test executable of this area (the subsystem's glob only finds top-level
# tests/ folders).
file(GLOB model_attrs_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*.cpp)
if(model_attrs_test_sources AND NOT TARGET model_attrs_tests)
  calcora_tests(model_attrs_tests SOURCES ${model_attrs_test_sources} DEPS model)
endif()
