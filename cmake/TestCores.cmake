# CTest on every core, by default, on any machine.
#
# CMake 3.25's test presets take only a fixed job count, so the presets give
# CTest a generous cap on jobs and this resource file, written at configure
# time for the machine configuring, holds the true number of cores (`nproc`,
# which honours the CPU affinity that `taskset` sets); every test takes one
# core of it, so CTest runs as many tests at once as there are cores.
# `ctest -j N` on the command line still chooses fewer.

find_program(MORLIX_NPROC nproc)
if(MORLIX_NPROC)
  execute_process(COMMAND ${MORLIX_NPROC} OUTPUT_VARIABLE morlix_cores
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE morlix_nproc_status)
endif()
if(NOT MORLIX_NPROC OR NOT morlix_nproc_status EQUAL 0 OR NOT morlix_cores MATCHES "^[0-9]+$")
  cmake_host_system_information(RESULT morlix_cores QUERY NUMBER_OF_LOGICAL_CORES)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/ctest-cores.json
  "{\"version\": {\"major\": 1, \"minor\": 0},\n"
  " \"local\": [{\"cores\": [{\"id\": \"machine\", \"slots\": ${morlix_cores}}]}]}\n")

# The property every test carries: gtest_discover_tests(... PROPERTIES
# ${MORLIX_ONE_CORE}) for discovered tests; morlix_tests_take_one_core gives
# it to every test added with add_test.
set(MORLIX_ONE_CORE RESOURCE_GROUPS cores:1)

# Gives each test added with add_test in the calling folder that has no
# resource groups of its own one core. Call it at the end of every
# CMakeLists.txt that adds tests (CMake 3.25 sets a test's properties only from
# the folder that added it).
function(morlix_tests_take_one_core)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} RESOURCE_GROUPS groups)
    if(NOT groups)
      set_tests_properties(${test} PROPERTIES ${MORLIX_ONE_CORE})
    endif()
  endforeach()
endfunction()
