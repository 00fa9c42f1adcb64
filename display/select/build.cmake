# The selection tests start the whole program in-process and select with
# the keyboard and the mouse as a user does.
if(TARGET display_select_tests)
  target_link_libraries(display_select_tests PRIVATE app)
  add_dependencies(display_select_tests QZWHEAP)
endif()
