# The chart model tests that save and open worksheet files start the whole
# program in-process, as a user does, through the program driver.
if(TARGET charts_model_tests)
  target_link_libraries(charts_model_tests PRIVATE calcora_driver launcher app)
  add_dependencies(charts_model_tests QZWHEAP)
endif()
