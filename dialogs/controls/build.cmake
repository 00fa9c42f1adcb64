# The range fields are also tried on the program's own pages, started
# in-process as a user starts it.
if(TARGET dialogs_controls_tests)
  target_link_libraries(dialogs_controls_tests PRIVATE calcora_driver launcher app)
  add_dependencies(dialogs_controls_tests QZWHEAP)
endif()
