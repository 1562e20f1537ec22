# The endgame-database suite drives the builder and the driver library. It
# uses only the C interface, from the shared library every test links
# through the engine core: linking the driver's internals beside it would
# put the interface's globals in the program a second time.
target_include_directories(test_tbdrv PRIVATE ${CMAKE_SOURCE_DIR}/tbdrv)
add_dependencies(test_tbdrv tbgen tbdrv)

# The MPI build on this machine's ranks: the same files as one process, and
# a killed rank costs only a rerun.
if(QB_MPI AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME tbgen_mpi
           COMMAND bash ${dir}/mpi_build.sh $<TARGET_FILE:tbgen> ${MPIEXEC_EXECUTABLE}
                   ${CMAKE_CURRENT_BINARY_DIR}/tbgen_mpi)
  set_tests_properties(tbgen_mpi PROPERTIES TIMEOUT 300)
endif()

# The builder's own parts, in a program of their own: they are not behind
# the driver's interface.
add_executable(test_tbdrv_internals ${dir}/indexer/indexer_test.cpp)
target_link_libraries(test_tbdrv_internals PRIVATE tbdrv_core GTest::gtest_main)
if(CMAKE_CROSSCOMPILING)
  add_test(NAME tbdrv_internals COMMAND test_tbdrv_internals)
else()
  gtest_discover_tests(test_tbdrv_internals DISCOVERY_TIMEOUT 60)
endif()
