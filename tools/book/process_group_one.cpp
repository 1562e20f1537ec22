// A build without MPI: one process does every search.
#include "process_group.h"

namespace bookgen {

ProcessGroup::ProcessGroup() = default;
ProcessGroup::~ProcessGroup() = default;

void ProcessGroup::sum(std::vector<int>&) {}

bool ProcessGroup::any(bool flag) { return flag; }

std::vector<long long> ProcessGroup::searches_made() { return {searched_}; }

}  // namespace bookgen
