// The host's side of an engine server: starts `quillbar engine-server LIB`
// as a child process and talks to it over two pipes. Everything an engine
// can do wrong (die, hang, babble) comes back as a failure text; nothing
// here throws or blocks without a deadline.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "board/position.h"
#include "engine.h"
#include "os.h"

namespace host {

struct EngineConfig {
  std::string library;                // path of the engine library
  std::string server_program;         // a quillbar binary; empty: this program
  std::string workdir;                // the server's working directory; empty: ours
  std::string settings_dir;           // private XDG_CONFIG_HOME; empty: the user's
  std::vector<std::string> commands;  // enginecommand lines sent after start-up
  // Sent after those; an engine that does not know one still runs.
  std::vector<std::string> optional_commands;
};

class EngineProcess : public Engine {
 public:
  EngineProcess() = default;
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;
  ~EngineProcess() override { close(); }

  // Starts the server and sends its start-up commands; on failure `error`
  // says why and the process is gone.
  bool start(const EngineConfig& config, std::string& error);
  bool running() const override { return server_.running(); }
  const std::string& name() const override { return name_; }

  MoveReply getmove(const MoveRequest& request, const StatusListener& on_status = {}) override;
  BestMoves best_moves(const qb::Position& p, int side, double maxtime, int margin, int min_depth,
                       const StatusListener& on_status = {}, double stop_after = 0) override;
  CommandReply command(const std::string& text, double timeout = COMMAND_TIMEOUT) override;
  // From another thread while getmove waits: the pipe's "stop" sets the
  // server's playnow flag.
  void request_stop() override;

  // Asks the server to quit, then makes sure it has.
  void close();

  static constexpr double START_TIMEOUT = 30;
  static constexpr double QUIT_GRACE = 2;  // seconds a server gets to leave or die

 private:
  enum class Read { LINE, TIMEOUT, CLOSED };
  bool send(const std::string& line);
  Read read_line(std::string& line, double seconds_left);
  // Closes the pipes and reaps the server, killing it when it has not left
  // within `grace` seconds; says how it ended.
  std::string end_and_describe(double grace = QUIT_GRACE);

  os::ChildProcess server_;
  std::mutex write_mutex_;  // request_stop writes from another thread
  std::string pending_;     // bytes read past the last line
  std::string name_;
};

}  // namespace host
