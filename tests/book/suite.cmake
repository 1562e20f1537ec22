# The book builder's tree and journal.
target_link_libraries(test_book PRIVATE bookgen_core)

# The builder over MPI on this machine's ranks: the searches shared, the
# same book as one process given the same journal.
if(QB_MPI AND NOT CMAKE_CROSSCOMPILING AND TARGET bookgen)
  add_test(NAME bookgen_mpi
           COMMAND bash ${dir}/bookgen_mpi.sh $<TARGET_FILE:bookgen> ${MPIEXEC_EXECUTABLE} ${QB_ENGINE_DIR}
                   ${CMAKE_SOURCE_DIR}/data/openings/three-move-deck.txt ${CMAKE_CURRENT_BINARY_DIR}/bookgen_mpi)
  set_tests_properties(bookgen_mpi PROPERTIES TIMEOUT 300)
  add_dependencies(test_book bookgen)
endif()
