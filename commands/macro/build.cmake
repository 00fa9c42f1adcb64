# The recording tests start the whole program in-process and drive its pages
# by keys, as a user does.
if(TARGET commands_macro_tests)
  target_link_libraries(commands_macro_tests PRIVATE calcora_driver launcher app)
  add_dependencies(commands_macro_tests QZWHEAP)
endif()
