/*
 * Runs the engine's searches inside this module and links its polls back to the host. begin_search
 * arms one engine before each call into the engine: its status buffer, its stop flag, a listener
 * and a time limit. end_search disarms it afterwards. Between those two calls, the search's
 * qb_host_poll reaches that engine's poll. poll raises the stop flag once the time limit passes or
 * the page asks, and reports the status text when it has changed, at most every 100 ms.
 */
#include "linked_engine.h"

#include <cstring>

#if defined(__EMSCRIPTEN_PTHREADS__)
#include <emscripten/threading.h>
#endif

#include "interface/exports.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto STATUS_INTERVAL = std::chrono::milliseconds(100);  // as the native server's poll
constexpr int32_t HOST_BLACK = 2;  // getmove's colour: 1 is White, anything else Black
constexpr int32_t HOST_WHITE = 1;

// This is null outside a search, so a poll made then does nothing.
LinkedEngine* g_searching = nullptr;  // the engine whose search runs, for the polls
StopAsked g_stop_asked;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

void set_stop_asked(StopAsked asked) { g_stop_asked = std::move(asked); }

LinkedEngine::LinkedEngine() {
  char buf[TEXT_SIZE] = {};
  ::enginename(buf);
  // The name may fill the whole buffer without ending, so the last byte is forced to end it.
  buf[TEXT_SIZE - 1] = 0;
  name_ = buf;
}

void LinkedEngine::begin_search(const StatusListener& on_status, double stop_after) {
  // Cleared so that text from the previous search is neither reported nor returned.
  std::memset(text_, 0, sizeof text_);
  playnow_ = 0;
  on_status_ = on_status;
  last_status_.clear();
  // Both clocks start here, so the first report waits a full interval and the elapsed seconds
  // count from this point.
  started_ = last_report_ = Clock::now();
  stop_after_ = stop_after;
  g_searching = this;
}

void LinkedEngine::end_search() {
  g_searching = nullptr;
  on_status_ = nullptr;
}

void LinkedEngine::poll() {
  // A limit of 0 or less means the host sets none; with 2.5, the first poll after 2.5 s stops the
  // search.
  if (stop_after_ > 0 && seconds_since(started_) > stop_after_) playnow_ = 1;
  if (g_stop_asked && g_stop_asked()) playnow_ = 1;
  // The stop checks come first, so a search with no listener can still be stopped.
  if (!on_status_ || Clock::now() - last_report_ < STATUS_INTERVAL) return;
  last_report_ = Clock::now();
  text_[TEXT_SIZE - 1] = 0;
  if (last_status_ == text_) return;
  last_status_ = text_;
  on_status_(last_status_);
}

MoveReply LinkedEngine::getmove(const MoveRequest& request, const StatusListener& on_status) {
  int32_t board[8][8] = {};
  qb::to_host_board(request.position, board);
  begin_search(on_status, request.stop_after);
  // playnow_ goes in by address: the engine reads it, and poll and request_stop set it.
  int32_t result = ::getmove(board, request.side == qb::WHITE ? HOST_WHITE : HOST_BLACK, request.maxtime,
                             text_, &playnow_, request.info, request.moreinfo);
  end_search();
  MoveReply reply;
  reply.ok = true;
  reply.result = result;
  // Taken from the board the engine was given, read after the call returns.
  reply.after = qb::from_host_board(board);
  text_[TEXT_SIZE - 1] = 0;
  reply.status = text_;
  reply.seconds = seconds_since(started_);
  return reply;
}

BestMoves LinkedEngine::best_moves(const qb::Position& p, int side, double maxtime, int margin, int min_depth,
                                   const StatusListener& on_status, double stop_after) {
  static qb::HostMoveList list;
  int32_t scores[qb::HOST_MOVELIST_SIZE] = {};
  // Zeroed on every call so that no moves from an earlier call are carried over.
  std::memset(&list, 0, sizeof list);
  begin_search(on_status, stop_after);
  int32_t ret = ::get_best_moves(&p, side, maxtime, text_, &playnow_, 0, margin, &list, scores, min_depth);
  end_search();
  BestMoves out;
  out.ok = true;
  out.result = ret;
  // The count is clamped to 0..HOST_MOVELIST_SIZE; -1 gives no moves.
  int count = list.count < 0 ? 0 : list.count > qb::HOST_MOVELIST_SIZE ? qb::HOST_MOVELIST_SIZE : list.count;
  for (int i = 0; i < count; ++i) out.moves.push_back({list.moves[i], scores[i]});
  text_[TEXT_SIZE - 1] = 0;
  out.text = text_;
  return out;
}

// The timeout goes unused: the call runs in this thread and returns when the engine does.
CommandReply LinkedEngine::command(const std::string& text, double) {
  char reply[TEXT_SIZE] = {};
  CommandReply out;
  out.result = ::enginecommand(text.c_str(), reply);
  reply[TEXT_SIZE - 1] = 0;
  out.ok = true;
  out.text = reply;
  return out;
}

}  // namespace host

extern "C" void qb_host_poll(void) {
#if defined(__EMSCRIPTEN_PTHREADS__)
  // The module's files live on this thread (the worker's own), which runs
  // the first search thread: another search thread that reads a database
  // block waits until this one serves the read, which it does whenever it
  // waits itself, and here between nodes.
  emscripten_main_thread_process_queued_calls();
#endif
  if (host::g_searching) host::g_searching->poll();
}
