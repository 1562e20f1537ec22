/*
 * Spreads self-play chunks over MPI processes: the lead rank holds the chunk queue and the other
 * ranks ask it for one chunk at a time, in messages of four long long values. The lead gives its
 * own workers chunks straight from the queue and answers the other ranks in serve(), which the
 * worker loop calls while it waits. A follower reports each chunk it wrote and ends with a BYE
 * that carries its success. start_ranks must run first: without an mpirun launch MPI never starts,
 * and end_ranks and all_ranks_agree then do nothing.
 */
#include "train/selfplay_ranks.h"

#include <mpi.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

namespace qb::train {
namespace {

// Messages are four numbers: what, then its details.
using Message = long long[4];
// The kind goes in m[0]; DONE carries chunk, games and positions in m[1..3], and BYE carries the
// rank's ok as 0 or 1 in m[1].
enum : long long { ASK, DONE, BYE };  // to the lead: ASK; DONE chunk games positions; BYE ok
constexpr int LEAD = 0;
constexpr int TAG_TO_LEAD = 1;
constexpr int TAG_TO_RANK = 2;  // the answer to ASK: a chunk or NO_CHUNK
// A waiting rank looks for its answer this often: OpenMPI's blocking
// receive polls without pause and would take a core from the workers.
constexpr auto POLL = std::chrono::milliseconds(5);

// These are environment variables that the usual MPI launchers set; a plain run of the program has
// none of them and stays single-process.
bool launched_by_mpirun() {
  return std::getenv("OMPI_COMM_WORLD_SIZE") || std::getenv("PMIX_RANK") || std::getenv("PMI_SIZE");
}

void send_to(int rank, int tag, long long what, long long a = 0, long long b = 0, long long c = 0) {
  Message m = {what, a, b, c};
  MPI_Send(m, 4, MPI_LONG_LONG, rank, tag, MPI_COMM_WORLD);
}

void receive_patiently(Message& m, int from, int tag) {
  MPI_Request request;
  MPI_Irecv(m, 4, MPI_LONG_LONG, from, tag, MPI_COMM_WORLD, &request);
  // Returns only once the message has arrived, sleeping POLL between tests.
  for (int arrived = 0;;) {
    MPI_Test(&request, &arrived, MPI_STATUS_IGNORE);
    if (arrived) return;
    std::this_thread::sleep_for(POLL);
  }
}

class Lead : public RankDealer {
 public:
  Lead(int ranks, std::vector<int> todo, std::function<void(long, long)> remote_chunk_done)
      : others_(ranks - 1), queue_(std::move(todo)), remote_chunk_done_(std::move(remote_chunk_done)) {}
  int next_chunk() override { return queue_.next_chunk(); }
  void chunk_done(int, long, long) override {}

  // Handles every message already queued without blocking, then returns; waiting is overwritten by
  // each probe. MPI keeps messages from one sender with one tag in order, so a rank's DONE reports
  // arrive before its BYE.
  void serve() override {
    for (int waiting = 1;;) {
      MPI_Status status;
      MPI_Iprobe(MPI_ANY_SOURCE, TAG_TO_LEAD, MPI_COMM_WORLD, &waiting, &status);
      if (!waiting) return;
      Message m;
      MPI_Recv(m, 4, MPI_LONG_LONG, status.MPI_SOURCE, TAG_TO_LEAD, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
      // The answer carries the chunk in m[0], which a follower's next_chunk returns; once the
      // queue is empty that is NO_CHUNK.
      if (m[0] == ASK) send_to(status.MPI_SOURCE, TAG_TO_RANK, next_chunk());
      if (m[0] == DONE) remote_chunk_done_(long(m[2]), long(m[3]));
      // One false ok from any rank makes all_ok_ false for good.
      if (m[0] == BYE) --others_, all_ok_ = all_ok_ && m[1];
    }
  }

  bool finish(bool ok) override {
    // The lead's own workers have ended, but other ranks may still be asking for chunks or
    // reporting them; it keeps answering until each has said BYE.
    for (serve(); others_ > 0; serve()) std::this_thread::sleep_for(POLL);
    return ok && all_ok_;
  }

 private:
  int others_;  // ranks that have not said goodbye
  bool all_ok_ = true;
  ChunkQueue queue_;
  std::function<void(long, long)> remote_chunk_done_;
};

class Follower : public RankDealer {
 public:
  int next_chunk() override {
    send_to(LEAD, TAG_TO_LEAD, ASK);
    Message answer;
    receive_patiently(answer, LEAD, TAG_TO_RANK);
    return int(answer[0]);
  }
  // The chunk is not counted here: the lead passes games and positions on to remote_chunk_done.
  void chunk_done(int chunk, long games, long positions) override {
    send_to(LEAD, TAG_TO_LEAD, DONE, chunk, games, positions);
  }
  bool finish(bool ok) override {
    send_to(LEAD, TAG_TO_LEAD, BYE, ok);
    return ok;
  }
};

// Set only when this process called MPI_Init, so the functions below can tell an MPI run from a
// plain one.
bool g_started = false;

}  // namespace

RankInfo start_ranks() {
  RankInfo info;
  // Without a launcher the defaults of RankInfo are returned and MPI is never initialised.
  if (!launched_by_mpirun()) return info;
  MPI_Init(nullptr, nullptr);
  g_started = true;
  MPI_Comm_rank(MPI_COMM_WORLD, &info.rank);
  MPI_Comm_size(MPI_COMM_WORLD, &info.ranks);
  MPI_Comm here;
  // Groups the ranks that share memory, that is, those on this machine, so ranks_here counts them;
  // the temporary communicator is freed at once.
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &here);
  MPI_Comm_size(here, &info.ranks_here);
  MPI_Comm_free(&here);
  return info;
}

void end_ranks() {
  if (g_started) MPI_Finalize();
  // Cleared so a second call does not finalize twice.
  g_started = false;
}

bool all_ranks_agree(bool ok) {
  if (!g_started) return ok;
  int mine = ok, all = 0;
  // The minimum over ranks is 0 as soon as any rank passes false: ranks with 1, 1, 0 give 0, so
  // every rank returns false.
  MPI_Allreduce(&mine, &all, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
  return all != 0;
}

std::unique_ptr<RankDealer> rank_dealer(const RankInfo& info, std::vector<int> todo,
                                        std::function<void(long games, long positions)> remote_chunk_done) {
  // With a single rank no messages are needed.
  if (info.ranks == 1) return std::make_unique<OneRank>(std::move(todo));
  if (info.lead()) return std::make_unique<Lead>(info.ranks, std::move(todo), std::move(remote_chunk_done));
  return std::make_unique<Follower>();
}

}  // namespace qb::train
