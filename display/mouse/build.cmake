# The drag-and-drop tests start the whole program in-process and drag cells
# with the mouse as a user does.
if(TARGET display_mouse_tests)
  target_link_libraries(display_mouse_tests PRIVATE app)
  add_dependencies(display_mouse_tests QZWHEAP)
endif()
