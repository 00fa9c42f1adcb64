# The chart model's session tests start the whole program in-process, as a
# user does.
if(TARGET charts_model_tests)
  target_link_libraries(charts_model_tests PRIVATE calcora_driver launcher app)
  add_dependencies(charts_model_tests QZWHEAP)
endif()
