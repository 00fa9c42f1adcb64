# The connection tests reach real SQLite files through the driver manager.
if(TARGET database_connect_tests AND TARGET QZWDBM)
  add_dependencies(database_connect_tests QZWDBM)
endif()
