# The property tests start the whole program in-process (the view, the
# format layer and the undo of the formatting module as start-up wires them)
# and read the cell model's answers from a Python script in the tests folder.
if(TARGET display_props_tests)
  target_link_libraries(display_props_tests PRIVATE app)
  add_dependencies(display_props_tests QZWHEAP)
  target_compile_definitions(display_props_tests PRIVATE CALCORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
