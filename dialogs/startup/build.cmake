# The start-up tests run the real program in-process on the resource
# library's own definitions.
if(TARGET dialogs_startup_tests)
  target_link_libraries(dialogs_startup_tests PRIVATE calcora_driver launcher app)
  add_dependencies(dialogs_startup_tests QZWHEAP)
endif()
