# The chart model's tests drive the whole program for the chart pages and
# the chart macro commands.
if(TARGET charts_model_tests)
  target_link_libraries(charts_model_tests PRIVATE calcora_driver launcher app)
endif()
