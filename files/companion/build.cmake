# The companion tests save and open worksheet files, and insert and delete
# rows, columns and sheets through the menus, as a user does: they start
# the whole program in-process through the program driver.
if(TARGET files_companion_tests)
  target_link_libraries(files_companion_tests PRIVATE calcora_driver launcher app)
  add_dependencies(files_companion_tests QZWHEAP)
endif()
