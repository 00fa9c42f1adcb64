# The pane tests start the whole program in-process and split, scroll and
# resize its worksheet window with the mouse and the keys as a user does.
if(TARGET display_panes_tests)
  target_link_libraries(display_panes_tests PRIVATE app)
  add_dependencies(display_panes_tests QZWHEAP)
endif()
