# The editing tests start the whole program in-process for the add-in
# services (through the host's test add-in) and for undo.
if(TARGET charts_drawlayer_edit_tests)
  target_link_libraries(charts_drawlayer_edit_tests PRIVATE app)
  add_dependencies(charts_drawlayer_edit_tests QZWHEAP TSTADDIN)
endif()
