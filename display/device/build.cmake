# The device tests record through the formatting module's journal and
# decode it with a small Python reader beside them.
if(TARGET display_device_tests)
  target_link_libraries(display_device_tests PRIVATE print)
  target_compile_definitions(display_device_tests PRIVATE
    DEVICE_TESTS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/device/tests")
endif()
