# The external-table tests load the driver manager from the program directory.
if(TARGET database_external_tests)
  add_dependencies(database_external_tests QZWDBM)
endif()
