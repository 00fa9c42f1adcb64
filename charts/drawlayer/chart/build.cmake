# The chart frames' tests drive the whole program: a user makes a chart,
# drags its frame on the sheet and edits its elements in place.
if(TARGET charts_drawlayer_chart_tests)
  target_link_libraries(charts_drawlayer_chart_tests PRIVATE calcora_driver launcher app)
  add_dependencies(charts_drawlayer_chart_tests QZWHEAP)
endif()
