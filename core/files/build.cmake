# The file-layer tests load the container library from the program directory.
if(TARGET core_files_tests AND EXISTS ${PROJECT_SOURCE_DIR}/platform/outside/QZWBEN01/CMakeLists.txt)
  add_dependencies(core_files_tests QZWBEN01)
endif()
