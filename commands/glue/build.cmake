# The File menu tests start the whole program in-process, as a user does.
if(TARGET commands_glue_tests)
  target_link_libraries(commands_glue_tests PRIVATE calcora_driver launcher app)
  add_dependencies(commands_glue_tests QZWHEAP)
endif()
