# Build helpers shared by every folder.

function(calcora_warnings target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# calcora_library(name [SHARED] SOURCES ... DEPS ... PRIVATE_DEPS ...)
# A subsystem or platform library. Platform libraries are SHARED so that the
# program and the libraries it loads at run time see one copy of the
# platform's state (handle tables, selectors, windows).
function(calcora_library name)
  cmake_parse_arguments(A "SHARED" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_SOURCES)
    if(A_SHARED)
      add_library(${name} SHARED ${A_SOURCES})
    else()
      add_library(${name} STATIC ${A_SOURCES})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    calcora_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# calcora_dll(NAME SOURCES ... DEPS ...): a shared object that keeps its
# Windows file name (QZWHEAP.DLL and the like) in the program directory.
function(calcora_dll target)
  cmake_parse_arguments(A "" "FILENAME" "SOURCES;DEPS" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES})
  if(NOT A_FILENAME)
    set(A_FILENAME ${target}.DLL)
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${A_FILENAME})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${A_DEPS})
  calcora_warnings(${target})
endfunction()

# calcora_tests(name SOURCES ... DEPS ...): one GoogleTest executable,
# registered test by test with CTest. Every test runs with its own
# CALCORA_HOME (see testsupport/test_main.cpp).
function(calcora_tests name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} calcora_test_main GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  calcora_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY CALCORA_TEST_TARGETS ${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CALCORA_BIN_DIR}
    PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()

# calcora_subsystem(name DEPS ... [TEST_DEPS ...]): one library per subsystem
# folder from every source below it, except the tests/ folders and a
# program's main file. DEPS names only the libraries below it; TEST_DEPS what
# the tests need beyond the library (tests of a lower layer that drive it
# with the program's wiring link app). Each folder with a tests/ folder
# gets its own test executable "<name>_<area>_tests" (the subsystem's own
# top-level tests/ folder gives "<name>_tests"). An area may add build steps
# of its own in "<area>/build.cmake", included after the library exists.
function(calcora_subsystem name)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(sources "")
  set(test_dirs "")
  foreach(src IN LISTS all_sources)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    if(rel MATCHES "(^|/)tests/")
      get_filename_component(dir ${src} DIRECTORY)
      if(dir MATCHES "/tests$")
        list(APPEND test_dirs ${dir})
      endif()
    elseif(NOT rel MATCHES "(^|/)main\\.cpp$")
      list(APPEND sources ${src})
    endif()
  endforeach()
  calcora_library(${name} SOURCES ${sources} DEPS ${A_DEPS})

  list(REMOVE_DUPLICATES test_dirs)
  foreach(dir IN LISTS test_dirs)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${dir})
    string(REGEX REPLACE "/?tests$" "" area "${rel}")
    string(REPLACE "/" "_" area "${area}")
    if(area STREQUAL "")
      set(exe ${name}_tests)
    else()
      set(exe ${name}_${area}_tests)
    endif()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    calcora_tests(${exe} SOURCES ${srcs} DEPS ${name} ${A_TEST_DEPS})
  endforeach()

  file(GLOB extras CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/build.cmake ${CMAKE_CURRENT_SOURCE_DIR}/build.cmake)
  foreach(extra IN LISTS extras)
    include(${extra})
  endforeach()
endfunction()

# The platform libraries, in dependency order.
set(CALCORA_PLATFORM_LIBS platform_kernel platform_dos platform_gdi platform_ipc platform_screen platform_user)
