# The frame-menu tests start the whole program in-process, as a user does.
if(TARGET dialogs_menus_tests)
  target_link_libraries(dialogs_menus_tests PRIVATE calcora_driver launcher app)
  add_dependencies(dialogs_menus_tests QZWHEAP)
endif()
