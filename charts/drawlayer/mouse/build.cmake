# The mouse tests start the whole program in-process and draw, select and
# drag objects on the sheet as a user does.
if(TARGET charts_drawlayer_mouse_tests)
  target_link_libraries(charts_drawlayer_mouse_tests PRIVATE app)
  add_dependencies(charts_drawlayer_mouse_tests QZWHEAP)
endif()
