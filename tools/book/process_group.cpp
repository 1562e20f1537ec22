#include "process_group.h"

namespace bookgen {

std::vector<int> ProcessGroup::share(const std::vector<Searchable>& todo, const Analyser& search) {
  // Each value is made by one process and is zero on the others, so the
  // sum over the processes is the value. The process that takes the first
  // search turns round from one call to the next, since an expansion's
  // searches are seldom a multiple of the processes.
  std::vector<int> values(todo.size(), 0);
  const int first = int((rank_ + size_ - rounds_ % size_) % size_);
  ++rounds_;
  for (std::size_t k = first; k < todo.size(); k += size_) {
    values[k] = search(todo[k].position, todo[k].side);
    ++searched_;
  }
  if (size_ > 1) sum(values);
  return values;
}

}  // namespace bookgen
