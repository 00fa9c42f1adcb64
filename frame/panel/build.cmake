# The line-stack tests show an add-in's prompt over its key menu: they need
# the test add-in built.
if(TARGET frame_panel_tests AND TARGET TSTADDIN)
  add_dependencies(frame_panel_tests TSTADDIN)
endif()
