# The option session test starts the whole program in-process, as a user does.
if(TARGET commands_macrocmds_tests)
  target_link_libraries(commands_macrocmds_tests PRIVATE calcora_driver launcher app)
  add_dependencies(commands_macrocmds_tests QZWHEAP)
endif()
