# The records tests that save and open books through the menus start the
# whole program in-process, as a user does, through the program driver.
if(TARGET files_records_tests)
  target_link_libraries(files_records_tests PRIVATE calcora_driver launcher app)
  add_dependencies(files_records_tests QZWHEAP)
endif()
