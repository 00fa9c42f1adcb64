# The pane view tests start the whole program in-process and scroll its
# worksheet window as a user does.
if(TARGET display_services_tests)
  target_link_libraries(display_services_tests PRIVATE app)
  add_dependencies(display_services_tests QZWHEAP)
endif()
