# The tab tests start the whole program in-process and click the tabs as a
# user does.
if(TARGET display_tabs_tests)
  target_link_libraries(display_tabs_tests PRIVATE app)
  add_dependencies(display_tabs_tests QZWHEAP)
endif()
