# The window service tests start a second program of the user's that
# registers a top-level window; it sits in the program directory, where
# WinExec finds the programs it may start.
add_executable(winpeer ${CMAKE_CURRENT_LIST_DIR}/tests/peer/winpeer.cpp)
target_link_libraries(winpeer PRIVATE platform_ipc)
calcora_warnings(winpeer)
if(TARGET exchange_shell_tests)
  add_dependencies(exchange_shell_tests winpeer QZWHEAP)
endif()
