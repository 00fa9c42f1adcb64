# The database tests type tables and criteria into the running program.
if(TARGET database_tests)
  target_link_libraries(database_tests PRIVATE calcora_driver launcher)
  add_dependencies(database_tests QZWHEAP)
endif()
