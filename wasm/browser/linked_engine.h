// The engine linked into the browser's module: the host's engine calls made
// in-process, on the worker's one thread. While a search runs, the search's
// own polls (qb_host_poll) pass its status text on, end it when the host's
// time is up, and end it when the page has asked for the move now.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "engine.h"

namespace host {

class LinkedEngine : public Engine {
 public:
  LinkedEngine();
  const std::string& name() const override { return name_; }
  bool running() const override { return true; }
  MoveReply getmove(const MoveRequest& request, const StatusListener& on_status = {}) override;
  BestMoves best_moves(const qb::Position& p, int side, double maxtime, int margin, int min_depth,
                       const StatusListener& on_status = {}, double stop_after = 0) override;
  CommandReply command(const std::string& text, double timeout = COMMAND_TIMEOUT) override;
  void request_stop() override { playnow_ = 1; }

  // From the search's polls: reports, and stops when it is time.
  void poll();

  static constexpr size_t TEXT_SIZE = 4096;

 private:
  // What a running search reports to and is stopped by.
  void begin_search(const StatusListener& on_status, double stop_after);
  void end_search();

  std::string name_;
  int32_t playnow_ = 0;
  char text_[TEXT_SIZE] = {};
  StatusListener on_status_;
  std::string last_status_;
  std::chrono::steady_clock::time_point started_, last_report_;
  double stop_after_ = 0;
};

// Set by the host (the page's "move now"): polled during every search.
using StopAsked = std::function<bool()>;
void set_stop_asked(StopAsked asked);

}  // namespace host
