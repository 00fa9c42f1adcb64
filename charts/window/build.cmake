# Saved chart pictures are written through cairo as PNG and SVG.
pkg_check_modules(CHART_PICTURE_DEPS REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(charts PRIVATE PkgConfig::CHART_PICTURE_DEPS)

# The chart window's tests drive the whole program: a user makes a chart,
# looks at it in the window and saves its picture.
if(TARGET charts_window_tests)
  target_link_libraries(charts_window_tests PRIVATE calcora_driver launcher app PkgConfig::CHART_PICTURE_DEPS)
  add_dependencies(charts_window_tests QZWHEAP)
endif()
if(TARGET charts_window_tests)
  target_compile_definitions(charts_window_tests PRIVATE
    CHART_WINDOW_TESTS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/window/tests")
endif()
