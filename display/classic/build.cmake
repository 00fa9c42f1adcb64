# The classic menu sessions start the whole program in-process and type
# into it as a user does.
if(TARGET display_classic_tests)
  target_link_libraries(display_classic_tests PRIVATE calcora_driver launcher app)
  add_dependencies(display_classic_tests QZWHEAP)
endif()
# The view service is tried from the test add-in.
if(TARGET display_classic_tests AND TARGET TSTADDIN)
  add_dependencies(display_classic_tests TSTADDIN)
endif()
