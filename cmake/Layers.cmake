# The project's root: the fuzzers' own project (fuzz/) sets it to the folder above theirs.
if(NOT DEFINED ZELTO_ROOT)
  set(ZELTO_ROOT "${PROJECT_SOURCE_DIR}")
endif()

# Drops from the list in var the files under prefix (a folder path ending in "/").
function(_zelto_drop_under var prefix)
  set(outside "")
  foreach(file IN LISTS ${var})
    string(FIND "${file}" "${prefix}" at)
    if(NOT at EQUAL 0)
      list(APPEND outside "${file}")
    endif()
  endforeach()
  set(${var} "${outside}" PARENT_SCOPE)
endfunction()

# Drops from the list in var (files under base/dir) what lies in a sub-folder of src/dir that is
# a layer of its own: one with a CMakeLists.txt, which declares it. So a new backend folder with
# its own dependencies leaves the layer around it by itself, whether or not this build makes it.
function(_zelto_drop_own_layers var base dir)
  file(GLOB_RECURSE lists "${ZELTO_ROOT}/src/${dir}/CMakeLists.txt")
  set(kept "${${var}}")
  foreach(list IN LISTS lists)
    get_filename_component(folder "${list}" DIRECTORY)
    file(RELATIVE_PATH sub "${ZELTO_ROOT}/src/${dir}" "${folder}")
    if(NOT sub STREQUAL "")
      _zelto_drop_under(kept "${base}/${dir}/${sub}/")
    endif()
  endforeach()
  set(${var} "${kept}" PARENT_SCOPE)
endfunction()

# One library per layer: every .cpp under src/<dir>/ belongs to the library zelto_<name>, but
# those of a sub-folder that is a layer of its own, and a main.cpp (a program's, which the
# folder's CMakeLists.txt builds). DEPS are what it links; tools/layer-check holds every include
# to them, and each of them to being used.
function(zelto_layer name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ZELTO_ROOT}/src/${dir}/*.cpp")
  _zelto_drop_own_layers(sources "${ZELTO_ROOT}/src" "${dir}")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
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

# One test executable per layer: every *_test.cpp under tests/<dir>/, but those of a sub-folder
# with a suite of its own (a layer of its own in src/, or a suite declared here before or after).
function(zelto_layer_tests name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(base "${ZELTO_ROOT}/tests")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${base}/${dir}/*_test.cpp")
  _zelto_drop_own_layers(sources "${base}" "${dir}")
  get_property(suites GLOBAL PROPERTY ZELTO_TEST_SUITES)
  foreach(suite IN LISTS suites)
    string(REPLACE "|" ";" suite "${suite}")
    list(GET suite 0 other)
    list(GET suite 1 target)
    string(FIND "${other}/" "${dir}/" inside)
    string(FIND "${dir}/" "${other}/" around)
    if(other STREQUAL dir)
      message(FATAL_ERROR "tests/${dir} has two suites: ${target} and ${name}_tests")
    elseif(inside EQUAL 0)
      _zelto_drop_under(sources "${base}/${other}/")
    elseif(around EQUAL 0 AND TARGET ${target})
      get_target_property(theirs ${target} SOURCES)
      foreach(file IN LISTS sources)
        list(REMOVE_ITEM theirs "${file}")
      endforeach()
      set_property(TARGET ${target} PROPERTY SOURCES "${theirs}")
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY ZELTO_TEST_SUITES "${dir}|${name}_tests")
  if(EMSCRIPTEN)
    # The web build has only some of the libraries; a suite of one it has not is left out.
    foreach(dep IN LISTS ARG_DEPS)
      if(NOT TARGET ${dep})
        return()
      endif()
    endforeach()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} zelto_test_support GTest::gmock GTest::gtest_main)
  if(EMSCRIPTEN)
    # Under node each case would be a start of its own, and listing them runs the suite through
    # the emulator at build time: a suite is one test. NODERAWFS gives it the host's files.
    # The code is optimised as it is compiled; the link's own -O3 over the whole program takes
    # eight times as long as -O1 and runs the suite no faster.
    target_link_options(${name}_tests PRIVATE
      -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=1 -O1)
    add_test(NAME ${name} COMMAND ${name}_tests)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
