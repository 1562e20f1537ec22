/*
 * Drives an engine server over a line protocol. start waits for a "ready NAME" greeting and then
 * sends the start-up commands. getmove, best_moves and command each send one request line and read
 * lines until their own answer, passing "status" lines to the listener and taking "error" lines as
 * failure. Every read goes through read_line, which keeps unread bytes in pending_ between calls
 * and never waits past its deadline. Writes take write_mutex_ so request_stop can send "stop" from
 * another thread. A pipe that closes or overruns ends the server through end_and_describe, whose
 * text becomes the failure.
 */
#include "engine_process.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "engine_protocol.h"
#include "paths.h"
#include "time_control.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t MAX_LINE = 1 << 20;  // a server sending more without a newline is broken
constexpr double BEST_MOVES_GRACE = 60.0;
constexpr double LONGEST_WAIT = 1e7;  // seconds: months, yet far inside the clock's range

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string number_text(double v, const char* format = "%.17g") {
  char buf[40];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

bool EngineProcess::start(const EngineConfig& config, std::string& error) {
  // Any earlier server is shut down first, so one object can be started again.
  close();
  std::string program = config.server_program.empty() ? os::executable_path() : config.server_program;
  if (program.empty()) {
    error = "cannot find the quillbar program to run the engine in";
    return false;
  }
  // The child runs this program's engine-server sub-command with the library path as its argument.
  if (!server_.start({program, "engine-server", config.library}, config.workdir, config.settings_dir, error))
    return false;
  // Bytes left over from an earlier server would otherwise be read as this one's greeting.
  pending_.clear();

  std::string line;
  Read r = read_line(line, START_TIMEOUT);
  // Both "ready " and "fatal " are six characters, so substr(6) leaves the escaped text after the
  // prefix.
  if (r == Read::LINE && line.rfind("ready ", 0) == 0) {
    name_ = unescape_text(line.substr(6));
  } else {
    if (r == Read::LINE && line.rfind("fatal ", 0) == 0) error = unescape_text(line.substr(6));
    else if (r == Read::LINE) error = "unexpected greeting '" + line + "'";
    else if (r == Read::TIMEOUT) error = "no answer after " + number_text(START_TIMEOUT, "%g") + " s";
    // After a timeout the server is killed at once; otherwise it gets QUIT_GRACE seconds to leave.
    // Its exit description becomes the error only when no line explained the failure.
    std::string how = end_and_describe(r == Read::TIMEOUT ? 0 : QUIT_GRACE);
    if (error.empty()) error = "engine server " + how;
    return false;
  }
  for (const std::string& c : config.commands) {
    CommandReply reply = command(c);
    // A required command fails both when the engine does not answer and when it answers with
    // result 0.
    if (!reply.ok || reply.result == 0) {
      error = "'" + c + "': " + reply.text;
      close();
      return false;
    }
  }
  for (const std::string& c : config.optional_commands) {
    CommandReply reply = command(c);
    if (!reply.ok) {  // no answer at all: the engine has gone
      error = "'" + c + "': " + reply.text;
      close();
      return false;
    }
  }
  return true;
}

bool EngineProcess::send(const std::string& line) {
  std::lock_guard<std::mutex> lock(write_mutex_);
  return server_.write(line + "\n");
}

void EngineProcess::request_stop() { send("stop"); }

void limit_fixed_time_move(MoveRequest& request, double hang_timeout) {
  request.stop_after = FIXED_TIME_HARD_FACTOR * request.maxtime + STOP_SLACK;
  request.give_up_after = request.stop_after + hang_timeout;
}

EngineProcess::Read EngineProcess::read_line(std::string& line, double seconds_left) {
  // "No limit" arrives as infinity, which no clock duration holds.
  double wait = std::clamp(seconds_left, 0.0, LONGEST_WAIT);
  auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
  while (true) {
    size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return Read::LINE;
    }
    // A partial line past MAX_LINE bytes comes back as CLOSED, so callers end the server as they
    // would for a dead pipe.
    if (pending_.size() > MAX_LINE) return Read::CLOSED;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Read::TIMEOUT;
    // Each read waits at most a second, and the loop repeats until a full line arrives or the
    // deadline passes.
    int wait_ms = int(std::min<long long>(left.count(), 1000));
    if (server_.read(pending_, wait_ms) == os::ChildProcess::Read::CLOSED) return Read::CLOSED;
  }
}

std::string EngineProcess::end_and_describe(double grace) {
  // The write lock keeps request_stop on another thread from writing while the pipes are closed.
  std::lock_guard<std::mutex> lock(write_mutex_);
  return server_.finish(grace);
}

void EngineProcess::close() {
  // With no server running this does nothing, so the destructor after a failed start sends
  // nothing.
  if (!server_.running()) return;
  send("quit");
  end_and_describe();
}

MoveReply EngineProcess::getmove(const MoveRequest& request, const StatusListener& on_status) {
  MoveReply reply;
  if (!running()) {
    reply.failure = "engine is not running";
    return reply;
  }
  auto start = Clock::now();
  // A limit of zero or less means none; HUGE_VAL keeps the comparisons below from ever firing.
  double give_up = request.give_up_after > 0 ? request.give_up_after : HUGE_VAL;
  double stop_at = request.stop_after > 0 ? request.stop_after : HUGE_VAL;
  bool stop_sent = false;
  if (!send("getmove " + number_text(request.maxtime) + " " + std::to_string(request.info) + " " +
            std::to_string(request.moreinfo) + " " +
            qb::position_text(request.position, qb::Side(request.side)))) {
    reply.failure = end_and_describe();
    return reply;
  }
  while (true) {
    double now = seconds_since(start);
    if (!stop_sent && now >= stop_at) {
      send("stop");  // a broken pipe shows up as the server closing, below
      stop_sent = true;
    }
    // The wait runs first to the stop time and then, once stop is sent, to the give-up time. With
    // stop_after 7 and give_up_after 37 that is one 7 s wait, a stop, then up to 30 s more.
    double wait = std::min(give_up, stop_sent ? give_up : stop_at) - now;
    std::string line;
    Read r = read_line(line, wait);
    reply.seconds = seconds_since(start);
    if (r == Read::TIMEOUT) {
      // A timeout before the give-up time is the stop deadline passing; the loop goes round to
      // send stop.
      if (reply.seconds < give_up) continue;
      // A hung engine gets no grace to leave.
      end_and_describe(0);
      reply.failure = "gave no move within " + number_text(give_up, "%g") + " s";
      return reply;
    }
    if (r == Read::CLOSED) {
      reply.failure = end_and_describe();
      return reply;
    }
    // Lines matching none of the prefixes below are skipped and the wait goes on.
    std::vector<std::string> w;
    std::string rest;
    if (line.rfind("status ", 0) == 0) {
      if (on_status) on_status(unescape_text(line.substr(7)));
    } else if (line.rfind("move ", 0) == 0 && split_words(line.substr(5), 2, w, rest)) {
      auto after = qb::parse_fen(w[1]);
      if (!after) {
        reply.failure = "returned an unreadable board";
        return reply;
      }
      reply.ok = true;
      reply.result = std::atoi(w[0].c_str());
      reply.after = after->position;
      reply.status = unescape_text(rest);
      return reply;
    } else if (line.rfind("error ", 0) == 0) {
      reply.failure = "engine server: " + unescape_text(line.substr(6));
      return reply;
    }
  }
}

BestMoves EngineProcess::best_moves(const qb::Position& p, int side, double maxtime, int margin,
                                    int min_depth, const StatusListener& on_status, double stop_after) {
  BestMoves out;
  if (!send("bestmoves " + number_text(maxtime) + " " + std::to_string(margin) + " " +
            std::to_string(min_depth) + " " + qb::position_text(p, qb::Side(side)))) {
    out.failure = end_and_describe();
    return out;
  }
  auto start = Clock::now();
  // The caller sets no hang limit, so the engine gets ten times its time plus a minute; 2 s gives
  // 80 s.
  double give_up = 10 * maxtime + BEST_MOVES_GRACE;
  double stop_at = stop_after > 0 ? stop_after : HUGE_VAL;
  while (true) {
    std::string line;
    if (seconds_since(start) >= stop_at) {
      send("stop");  // a broken pipe shows up as the server closing, below
      // Stop is sent once; setting stop_at to HUGE_VAL keeps it from repeating.
      stop_at = HUGE_VAL;
    }
    Read r = read_line(line, std::min(give_up, stop_at) - seconds_since(start));
    // Reaching the give-up time ends the server with the default grace, just as a closed pipe
    // does.
    if (r == Read::TIMEOUT && seconds_since(start) < give_up) continue;
    if (r != Read::LINE) {
      out.failure = end_and_describe();
      return out;
    }
    std::vector<std::string> w;
    std::string rest;
    if (line.rfind("status ", 0) == 0) {
      if (on_status) on_status(unescape_text(line.substr(7)));
    } else if (line.rfind("error ", 0) == 0) {
      out.failure = unescape_text(line.substr(6));
      return out;
    } else if (line.rfind("bestmoves ", 0) == 0 && split_words(line.substr(10), 2, w, rest)) {
      out.result = std::atoi(w[0].c_str());
      int count = std::atoi(w[1].c_str());
      std::vector<std::string> items;
      std::string text;
      // A negative count, or fewer than 2 * count words after it, makes the whole answer
      // unreadable.
      if (count < 0 || !split_words(rest, size_t(2 * count), items, text)) {
        out.failure = "unreadable answer";
        return out;
      }
      for (int i = 0; i < count; ++i) {
        auto fen = qb::parse_fen(items[2 * i]);
        if (!fen) {
          out.failure = "unreadable answer";
          return out;
        }
        out.moves.push_back({fen->position, std::atoi(items[2 * i + 1].c_str())});
      }
      out.text = unescape_text(text);
      out.ok = true;
      return out;
    }
  }
}

CommandReply EngineProcess::command(const std::string& text, double timeout) {
  CommandReply out;
  if (!send("command " + escape_text(text))) {
    out.text = "engine " + end_and_describe();
    return out;
  }
  auto start = Clock::now();
  while (true) {
    std::string line;
    // The timeout covers the whole exchange, so lines that match no prefix use it up too.
    Read r = read_line(line, timeout - seconds_since(start));
    if (r != Read::LINE) {
      out.text = "engine " + end_and_describe();
      return out;
    }
    if (line.rfind("reply ", 0) == 0) {
      std::vector<std::string> w;
      std::string rest;
      // A reply with no result word comes back with ok false and result 0.
      split_words(line.substr(6), 1, w, rest);
      out.ok = !w.empty();
      out.result = out.ok ? std::atoi(w[0].c_str()) : 0;
      out.text = unescape_text(rest);
      return out;
    }
    if (line.rfind("error ", 0) == 0) {
      // An error line leaves ok false, with the server's message as the text.
      out.text = unescape_text(line.substr(6));
      return out;
    }
  }
}

}  // namespace host
