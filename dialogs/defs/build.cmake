# The definition tests read the resource library's own definitions.
if(TARGET dialogs_defs_tests)
  add_dependencies(dialogs_defs_tests QZWHEAP)
endif()

# The toolkit's definition resources are written by generators whose output
# is kept beside them: the kept files must be what the generators write now.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_toolkit ${PROJECT_SOURCE_DIR}/resources/toolkit)
  add_test(NAME dialogs_definitions_written
           COMMAND sh -c "'${Python3_EXECUTABLE}' '${_toolkit}/definitions.py' | diff - '${_toolkit}/definitions.rc' && '${Python3_EXECUTABLE}' '${_toolkit}/bindings.py' | diff - '${_toolkit}/bindings.rc'")
endif()
