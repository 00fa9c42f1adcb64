# The tests load the decoration library from the program directory.
if(TARGET dialogs_tests)
  add_dependencies(dialogs_tests TSQDLG02)
endif()

# The command-action tests write resource-text files of their own.
if(TARGET dialogs_commands_tests)
  target_link_libraries(dialogs_commands_tests PRIVATE ritc_writer)
endif()
