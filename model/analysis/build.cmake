# The settings tests save a worksheet file and open it again: they start
# the whole program in-process, with its resource and container libraries.
if(TARGET model_analysis_tests)
  target_link_libraries(model_analysis_tests PRIVATE app)
  add_dependencies(model_analysis_tests QZWHEAP QZWBEN01)
endif()
