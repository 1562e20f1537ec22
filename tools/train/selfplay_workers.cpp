#include "train/selfplay_workers.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <vector>

namespace qb::train {
namespace {

// Long enough not to spin, short enough that a dealer serving other
// processes answers them promptly.
constexpr int POLL_MS = 5;

// A worker's word to the parent. Every message is written whole by one
// write() of fewer than PIPE_BUF bytes, so messages of several workers on
// one pipe never interleave.
struct Event {
  enum Kind : int32_t { READY, GAME, CHUNK_WRITTEN, FAILED };
  int32_t worker;
  int32_t kind;
  int32_t value;  // GAME: its positions; CHUNK_WRITTEN: the chunk
};

bool send_event(int fd, const Event& e) { return write(fd, &e, sizeof e) == ssize_t(sizeof e); }

bool read_whole(int fd, void* to, size_t size) {
  char* at = static_cast<char*>(to);
  while (size > 0) {
    ssize_t got = read(fd, at, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got, size -= size_t(got);
  }
  return true;
}

int worker_main(int id, const WorkerJob& job, int orders, int events) {
  constexpr int FAILURE = 1;
  if (!job.start()) {
    send_event(events, {id, Event::FAILED, NO_CHUNK});
    return FAILURE;
  }
  if (!send_event(events, {id, Event::READY, NO_CHUNK})) return FAILURE;
  int32_t chunk;
  while (read_whole(orders, &chunk, sizeof chunk) && chunk != NO_CHUNK) {
    bool reported = true;
    auto game_done = [&](int positions) { reported &= send_event(events, {id, Event::GAME, positions}); };
    if (!job.play_chunk(chunk, game_done) || !reported) {
      send_event(events, {id, Event::FAILED, chunk});
      return FAILURE;
    }
    if (!send_event(events, {id, Event::CHUNK_WRITTEN, chunk})) return FAILURE;
  }
  return 0;
}

// The parent's view of one worker.
struct Worker {
  pid_t pid = -1;
  int orders = -1;                // the pipe its chunks go down
  bool stopped = false;           // sent NO_CHUNK, or failed
  long games = 0, positions = 0;  // of the chunk it plays
};

// Sends the worker its next chunk, or tells it to stop.
void deal(Worker& w, ChunkDealer& dealer) {
  int32_t chunk = dealer.next_chunk();
  if (write(w.orders, &chunk, sizeof chunk) != ssize_t(sizeof chunk)) chunk = NO_CHUNK;
  w.games = w.positions = 0;
  if (chunk == NO_CHUNK) w.stopped = true;
}

}  // namespace

bool run_workers(int workers, const WorkerJob& job, ChunkDealer& dealer,
                 const std::function<void(int positions)>& game_done) {
  int events[2];
  if (pipe(events) != 0) return false;
  std::vector<Worker> pool(static_cast<size_t>(workers));
  bool failed = false;
  for (int id = 0; id < workers; ++id) {
    int orders[2];
    if (pipe(orders) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
      close(events[0]);
      close(orders[1]);
      // The earlier workers' orders are theirs alone: each must see the end
      // of its pipe when the parent closes it.
      for (int earlier = 0; earlier < id; ++earlier) close(pool[size_t(earlier)].orders);
      _exit(worker_main(id, job, orders[0], events[1]));
    }
    close(orders[0]);
    pool[size_t(id)].pid = pid;
    pool[size_t(id)].orders = orders[1];
    if (pid < 0) pool[size_t(id)].stopped = failed = true;
  }
  close(events[1]);
  // A worker that died must not take the parent with it when it is sent
  // its next order: the write fails instead.
  signal(SIGPIPE, SIG_IGN);

  // Until every worker has its stop order or failed. A worker that dies
  // without a word closes its end of the pipe only; waitpid tells.
  auto running = [&] {
    for (const Worker& w : pool)
      if (!w.stopped) return true;
    return false;
  };
  while (running()) {
    dealer.serve();
    for (Worker& w : pool) {
      int status = 0;
      if (!w.stopped && waitpid(w.pid, &status, WNOHANG) == w.pid) w.stopped = failed = true, w.pid = -1;
    }
    pollfd ready{events[0], POLLIN, 0};
    if (poll(&ready, 1, POLL_MS) <= 0) continue;
    Event e;
    if (!read_whole(events[0], &e, sizeof e)) break;
    Worker& w = pool[size_t(e.worker)];
    switch (e.kind) {
      case Event::GAME:
        ++w.games, w.positions += e.value;
        game_done(e.value);
        break;
      case Event::CHUNK_WRITTEN:
        dealer.chunk_done(e.value, w.games, w.positions);
        deal(w, dealer);
        break;
      case Event::READY:
        deal(w, dealer);
        break;
      default:
        w.stopped = failed = true;
    }
  }
  for (Worker& w : pool) {
    close(w.orders);  // a worker still reading its orders sees the end and stops
    int status = 0;
    if (w.pid > 0 && (waitpid(w.pid, &status, 0) != w.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0))
      failed = true;
  }
  close(events[0]);
  return !failed;
}

}  // namespace qb::train
