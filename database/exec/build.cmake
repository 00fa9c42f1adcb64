# The join tests read an external table through the driver manager.
if(TARGET database_exec_tests)
  add_dependencies(database_exec_tests QZWDBM)
endif()
