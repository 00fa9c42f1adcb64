# Functions that compile resource scripts with calcora_rc. Included by
# tools/rc/CMakeLists.txt and by folders configured before it; the tool's
# target is resolved at generate time, so order does not matter.
include_guard(GLOBAL)

# calcora_rc_source(OUT_VAR SCRIPT script.rc [INCLUDES dir...] [DEFINES N=V...])
# Compiles the script into a C++ source that defines the resource directory
# (CalcoraResources / CalcoraResourceCount); the source's path goes to OUT_VAR.
function(calcora_rc_source out_var)
  cmake_parse_arguments(A "" "SCRIPT;NAME" "INCLUDES;DEFINES" ${ARGN})
  get_filename_component(script ${A_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(stem ${script} NAME_WE)
  if(A_NAME)
    set(stem ${A_NAME})
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${stem}_resources.cpp)
  set(args -I ${PROJECT_SOURCE_DIR})
  foreach(dir IN LISTS A_INCLUDES)
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND args -I ${dir})
  endforeach()
  foreach(def IN LISTS A_DEFINES)
    list(APPEND args -D ${def})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND $<TARGET_FILE:calcora_rc> ${args} -o ${out} -d ${out}.d ${script}
    DEPENDS calcora_rc ${script}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${A_SCRIPT}"
    VERBATIM)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# calcora_resource_dll(NAME SCRIPT script.rc [SOURCES ...] [DEPS ...] [INCLUDES ...])
# A shared object NAME.DLL in the program directory holding the script's
# resources (and any code given in SOURCES, e.g. an export table).
function(calcora_resource_dll target)
  cmake_parse_arguments(A "" "SCRIPT" "SOURCES;DEPS;INCLUDES;DEFINES" ${ARGN})
  calcora_rc_source(res SCRIPT ${A_SCRIPT} NAME ${target} INCLUDES ${A_INCLUDES} DEFINES ${A_DEFINES})
  calcora_dll(${target} SOURCES ${res} ${A_SOURCES} DEPS ${A_DEPS})
endfunction()

# calcora_add_resources(TARGET SCRIPT script.rc [INCLUDES ...]): adds a
# script's resources to an existing target (a program hands them to
# KrnInitProgram through CalcoraResources / CalcoraResourceCount).
function(calcora_add_resources target)
  cmake_parse_arguments(A "" "SCRIPT" "INCLUDES;DEFINES" ${ARGN})
  calcora_rc_source(res SCRIPT ${A_SCRIPT} NAME ${target} INCLUDES ${A_INCLUDES} DEFINES ${A_DEFINES})
  target_sources(${target} PRIVATE ${res})
endfunction()
