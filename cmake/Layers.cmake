# The project's root: the fuzzers' own project (fuzz/) sets it to the folder above theirs.
if(NOT DEFINED ZELTO_ROOT)
  set(ZELTO_ROOT "${PROJECT_SOURCE_DIR}")
endif()

# One library per layer: every .cpp under src/<dir>/ belongs to the library zelto_<name>.
# EXCLUDE names sub-folders that are libraries of their own (backends with their own dependencies).
function(zelto_layer name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ZELTO_ROOT}/src/${dir}/*.cpp")
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/src/${dir}/${sub}/")
  endforeach()
  if(NOT sources)
    # A layer with headers only (or nothing yet).
    add_library(zelto_${name} INTERFACE)
    target_include_directories(zelto_${name} INTERFACE "${ZELTO_ROOT}/src")
    target_link_libraries(zelto_${name} INTERFACE zelto_options ${ARG_DEPS})
    return()
  endif()
  add_library(zelto_${name} STATIC ${sources})
  target_include_directories(zelto_${name} PUBLIC "${ZELTO_ROOT}/src")
  target_link_libraries(zelto_${name} PUBLIC zelto_options ${ARG_DEPS})
endfunction()

# One test executable per layer: every *_test.cpp under tests/<dir>/.
function(zelto_layer_tests name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ZELTO_ROOT}/tests/${dir}/*_test.cpp")
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/tests/${dir}/${sub}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} zelto_test_support GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60)
endfunction()
