# The editing tests start the whole program in-process for undo, names and
# recorded macro lines, and load the host's test add-in for the services.
if(TARGET charts_drawlayer_edit_tests)
  target_link_libraries(charts_drawlayer_edit_tests PRIVATE calcora_driver launcher app)
  add_dependencies(charts_drawlayer_edit_tests QZWHEAP TSTADDIN)
endif()
