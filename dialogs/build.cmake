# The tests load the decoration library from the program directory.
if(TARGET dialogs_tests)
  add_dependencies(dialogs_tests TSQDLG02)
endif()
