# The link tests start the whole program in-process: links are made in a
# user's file, saved and opened again, and taken back with Ctrl+Z.
if(TARGET exchange_links_tests)
  target_link_libraries(exchange_links_tests PRIVATE app calcora_driver launcher)
  add_dependencies(exchange_links_tests QZWHEAP)
endif()
