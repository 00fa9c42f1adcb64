# The keyboard tests of the Edit commands start the whole program
# in-process, as a user does.
if(TARGET commands_bodies_tests)
  target_link_libraries(commands_bodies_tests PRIVATE calcora_driver launcher app)
  add_dependencies(commands_bodies_tests QZWHEAP)
endif()
