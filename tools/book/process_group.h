// The processes that grow one book together: this one alone, or the ranks
// of an MPI run (`mpirun -n N bookgen ...`). Every process grows the same
// tree from the same values: the searches of each expansion are spread over
// the processes and every one of them learns every value. The first
// process alone writes the journal and the book.
#pragma once

#include <vector>

#include "book_tree.h"

namespace bookgen {

class ProcessGroup {
 public:
  ProcessGroup();  // joins the MPI run when mpirun started this process
  ~ProcessGroup();
  ProcessGroup(const ProcessGroup&) = delete;
  ProcessGroup& operator=(const ProcessGroup&) = delete;

  int size() const { return size_; }
  bool lead() const { return rank_ == 0; }

  // The values of `todo`, in order, on every process; each is searched by
  // one process, by turns.
  std::vector<int> share(const std::vector<Searchable>& todo, const Analyser& search);

  // Whether `flag` holds on any process, on every process: a decision to
  // stop is taken by all together.
  bool any(bool flag);

  // How many searches each process made, on the lead (empty elsewhere).
  std::vector<long long> searches_made();

 private:
  // Adds up `values` over the processes, on every process.
  void sum(std::vector<int>& values);

  int rank_ = 0;
  int size_ = 1;
  long long searched_ = 0;
  long long rounds_ = 0;  // calls of share()
};

}  // namespace bookgen
