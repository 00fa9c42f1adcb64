# Test add-ins, built only for the tests: TSTADDIN.DLL a driver add-in and
# TSTCLNT.DLL a client add-in of the client library, both in the program
# directory.
set(addin_test_source ${CMAKE_CURRENT_SOURCE_DIR}/addin/tests/testaddin/testaddin.cpp)
calcora_dll(TSTADDIN SOURCES ${addin_test_source} DEPS platform_kernel)
calcora_dll(TSTCLNT SOURCES ${addin_test_source} DEPS platform_kernel)
target_compile_definitions(TSTCLNT PRIVATE TEST_CLIENT_ADDIN=1)
# The client build leaves the driver routines of the shared source unused.
target_compile_options(TSTCLNT PRIVATE -Wno-unused-function)
set_target_properties(TSTADDIN TSTCLNT PROPERTIES EXCLUDE_FROM_ALL ON)
if(TARGET core_addin_tests)
  add_dependencies(core_addin_tests TSTADDIN TSTCLNT QZWLCI)
endif()

# Add-in @functions in formulas of the running program: the whole program.
calcora_tests(core_addin_formula_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/addin/tests/formula/formula_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/addin/tests/formula/follow_test.cpp DEPS app)
add_dependencies(core_addin_formula_tests TSTADDIN)

# The command glue's add-in tests attach the test add-in on the running
# program; their executable is made later in the configure run.
function(calcora_addin_glue_test_deps)
  if(TARGET commands_glue_tests)
    add_dependencies(commands_glue_tests TSTADDIN)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL calcora_addin_glue_test_deps)

# The key menus of the add-ins are driven by keys in the running program.
function(calcora_addin_app_test_deps)
  if(TARGET app_tests)
    add_dependencies(app_tests TSTADDIN)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL calcora_addin_app_test_deps)
