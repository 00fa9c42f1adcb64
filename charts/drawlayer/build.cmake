# Each area of the drawing layer keeps its own build additions.
file(GLOB drawlayer_extras CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/build.cmake)
foreach(extra IN LISTS drawlayer_extras)
  include(${extra})
endforeach()
