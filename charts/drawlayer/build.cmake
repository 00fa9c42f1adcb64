# The drawing layer's areas bring their own build steps beside them.
file(GLOB drawlayer_extras CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/build.cmake)
foreach(extra IN LISTS drawlayer_extras)
  include(${extra})
endforeach()
