# The paint tests also start the whole program in-process and format its
# cells with the keys, as a user does, before they read the screen.
if(TARGET display_paint_tests)
  target_link_libraries(display_paint_tests PRIVATE app)
  add_dependencies(display_paint_tests QZWHEAP)
endif()
