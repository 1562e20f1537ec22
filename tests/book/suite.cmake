# The book builder's tree and journal.
target_link_libraries(test_book PRIVATE bookgen_core)
