# The layer's session tests start the whole program in-process and insert
# and delete sheets and columns with the keys, as a user does.
if(TARGET display_layer_tests)
  target_link_libraries(display_layer_tests PRIVATE app calcora_driver launcher)
  add_dependencies(display_layer_tests QZWHEAP)
endif()
