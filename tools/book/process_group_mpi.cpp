// A build with MPI: the ranks of the run share the searches. A process not
// started by mpirun runs alone, as the build without MPI does.
#include <mpi.h>

#include <cstdlib>

#include "process_group.h"

namespace bookgen {

namespace {

bool launched_by_mpirun() {
  return std::getenv("OMPI_COMM_WORLD_SIZE") || std::getenv("PMIX_RANK") || std::getenv("PMI_SIZE");
}

}  // namespace

ProcessGroup::ProcessGroup() {
  if (!launched_by_mpirun()) return;
  MPI_Init(nullptr, nullptr);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);
}

ProcessGroup::~ProcessGroup() {
  if (launched_by_mpirun()) MPI_Finalize();
}

void ProcessGroup::sum(std::vector<int>& values) {
  MPI_Allreduce(MPI_IN_PLACE, values.data(), int(values.size()), MPI_INT, MPI_SUM, MPI_COMM_WORLD);
}

bool ProcessGroup::any(bool flag) {
  if (size_ == 1) return flag;
  int mine = flag, all = 0;
  MPI_Allreduce(&mine, &all, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  return all != 0;
}

std::vector<long long> ProcessGroup::searches_made() {
  std::vector<long long> counts(lead() ? size_ : 0);
  if (size_ == 1) return {searched_};
  MPI_Gather(&searched_, 1, MPI_LONG_LONG, counts.data(), 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD);
  return counts;
}

}  // namespace bookgen
