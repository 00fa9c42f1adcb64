# The chart window's tests drive the whole program: a user makes a chart,
# looks at it in the window and saves its picture.
if(TARGET charts_window_tests)
  target_link_libraries(charts_window_tests PRIVATE calcora_driver launcher app)
  add_dependencies(charts_window_tests QZWHEAP)
endif()
