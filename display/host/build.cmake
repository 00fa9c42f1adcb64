# Some of the host services' tests start the whole program in-process and
# feed it keys as the formatting module does.
if(TARGET display_host_tests)
  target_link_libraries(display_host_tests PRIVATE app)
  add_dependencies(display_host_tests QZWHEAP)
endif()
