# The chart model's tests drive the whole program: the chart pages, the
# chart macro commands, the charts a user makes from the Tools menu, and
# worksheet files saved and opened with charts.
if(TARGET charts_model_tests)
  target_link_libraries(charts_model_tests PRIVATE calcora_driver launcher app)
  add_dependencies(charts_model_tests QZWHEAP)
endif()
