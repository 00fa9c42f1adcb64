# --- shift ---
# The companion tests that insert and delete rows, columns and sheets
# through the menus start the whole program in-process, as a user does.
if(TARGET files_companion_tests)
  target_link_libraries(files_companion_tests PRIVATE calcora_driver launcher app)
  add_dependencies(files_companion_tests QZWHEAP)
endif()
# --- end shift ---
