# The session tests start the whole program in-process, as a user does,
# through the program driver and the launcher's preloader.
if(TARGET app_tests)
  target_link_libraries(app_tests PRIVATE calcora_driver launcher)
endif()
