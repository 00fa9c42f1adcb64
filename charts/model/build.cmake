# The chart model's tests drive the whole program for the chart pages and
# the chart macro commands, and save and open worksheet files with it.
if(TARGET charts_model_tests)
  target_link_libraries(charts_model_tests PRIVATE calcora_driver launcher app)
  add_dependencies(charts_model_tests QZWHEAP)
endif()
