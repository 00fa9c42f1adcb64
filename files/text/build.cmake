# The text import tests start the whole program in-process.
if(TARGET files_text_tests)
  add_dependencies(files_text_tests QZWHEAP)
endif()
