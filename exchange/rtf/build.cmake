# The rich-text tests start the whole program in-process and dress the
# cells from the menus, as a user does.
if(TARGET exchange_rtf_tests)
  target_link_libraries(exchange_rtf_tests PRIVATE app calcora_driver launcher)
  add_dependencies(exchange_rtf_tests QZWHEAP)
endif()
