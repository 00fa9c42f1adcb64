# The files tests that open worksheet files through the menus start the whole
# program in-process, as a user does, through the program driver.
if(TARGET files_tests)
  target_link_libraries(files_tests PRIVATE calcora_driver launcher app)
  add_dependencies(files_tests QZWHEAP)
endif()
