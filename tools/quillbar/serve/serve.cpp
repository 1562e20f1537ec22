// serve: the board in the browser. A small HTTP server on 127.0.0.1 serves
// the page (compiled in) and a JSON API; each open game gets its own engine
// process, and the engine's thinking reaches the page as Server-Sent Events.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "command_line.h"
#include "interface/about.h"
#include "commands.h"
#include "gated_httplib.h"
#include "engine_data.h"
#include "os.h"
#include "own_page.h"
#include "page_files.h"
#include "paths.h"
#include "web_api.h"
#include "web_games.h"
#include "web_review.h"

namespace host::web {
namespace {

constexpr int DEFAULT_PORT = 8080;
constexpr size_t MAX_BODY = 256 * 1024;  // a long PDN game is a few kB
// Each game has an engine of its own, so its database cache is kept small
// enough for several games at once: an engine's default cache takes most of
// the machine's memory and reads a whole 6-piece set into it (1.45 GB a
// game). With 256 MB a game's engine holds about 410 MB with the 6-piece
// set and finds the same database results (docs/board.md).
constexpr int DEFAULT_DB_CACHE_MB = 256;
constexpr int MIN_DB_CACHE_MB = 16, MAX_DB_CACHE_MB = 65536;
constexpr auto STREAM_WAIT = std::chrono::seconds(5);  // then a keep-alive comment
// An event stream holds a worker for as long as its page stays open, so
// each game may have a few (a page, a second tab, one being reloaded) and
// the workers are counted to serve them all with REQUEST_WORKERS to spare:
// however many games and pages, other requests never wait for a worker.
constexpr int STREAMS_PER_GAME = 4;
constexpr int REQUEST_WORKERS = 8;
constexpr const char* GAME_PATH = "/api/games/([0-9a-f]{16})";
constexpr auto REAPER_TICK = std::chrono::milliseconds(200);

std::atomic<bool> g_end_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
void note_end_request(int) { g_end_requested = true; }

void send_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(json_text(body), "application/json");
}

void send_error(httplib::Response& res, int status, const std::string& message) {
  send_json(res, status, {{"error", message}});
}

// The games as the routes see them: each one's engine in a process of its
// own, on the game's worker thread.
class TableHost : public GameHost {
 public:
  explicit TableHost(GameTable& games) : games_(games) {}
  std::string open() override { return games_.open(); }
  bool has(const std::string& id) override { return games_.find(id) != nullptr; }
  Started think(const std::string& id, const GameRecord& game, const ThinkTime& time, bool new_game,
                const Level* level, std::string& error) override {
    auto slot = games_.find(id);
    if (!slot) {
      error = "no such game: it has ended (reload the page)";
      return Started::GONE;
    }
    return games_.think(*slot, game, time, new_game, level, error);
  }
  void move_now(const std::string& id) override {
    if (auto slot = games_.find(id)) games_.move_now(*slot);
  }
  Json analyse(const std::string& id, const GameRecord& game, double seconds, int& status) override {
    auto slot = games_.find(id);
    if (!slot) {
      status = 404;
      return {{"error", "no such game: it has ended (reload the page)"}};
    }
    return games_.analyse(*slot, game, seconds, status);
  }
  bool review(const std::string& id, const GameRecord& game, double seconds, int& total, int& status,
              std::string& error) override {
    auto slot = games_.find(id);
    status = 409;
    error = "the engine is busy with this game; wait for its move or press Move now";
    return slot && start_review(
                       *slot, game, seconds, [this] { return games_.engine_config(); }, total, error);
  }
  void close(const std::string& id) override { games_.close(id); }

 private:
  GameTable& games_;
};

struct Server {
  ServeSettings settings;
  GameTable games{settings};
  TableHost host{games};
  ApiSettings api;
  httplib::Server http;
  int port = 0;

  explicit Server(const ServeSettings& s) : settings(s), games(s) { api.max_games = s.max_games; }

  bool local_request(const httplib::Request& req) const {
    std::optional<std::string> origin;
    if (req.has_header("Origin")) origin = req.get_header_value("Origin");
    return from_own_page(req.get_header_value("Host"), origin, port);
  }

  std::shared_ptr<GameSlot> slot_of(const httplib::Request& req, httplib::Response& res) {
    auto slot = games.find(req.matches[1]);
    if (!slot) send_error(res, 404, "no such game: it has ended (reload the page)");
    return slot;
  }

  void answer_api(const httplib::Request& req, httplib::Response& res) {
    Reply reply = answer(host, api, req.method, req.path, req.body);
    send_json(res, reply.status, reply.body);
  }

  void routes();
  void event_stream(const httplib::Request& req, httplib::Response& res);
};

// The events after `after` as Server-Sent Events, waiting a while for one;
// a keep-alive comment when none came; nothing when the game has ended.
std::optional<std::string> next_events(GameSlot& slot, long& after) {
  std::unique_lock<std::mutex> lock(slot.mutex);
  slot.changed.wait_for(lock, STREAM_WAIT, [&] {
    return slot.closed || (!slot.events.empty() && slot.events.back().id > after);
  });
  if (slot.closed) return std::nullopt;
  std::string out;
  for (const Event& e : slot.events) {
    if (e.id <= after) continue;
    out += "id: " + std::to_string(e.id) + "\nevent: " + e.type + "\ndata: " + json_text(e.data) + "\n\n";
    after = e.id;
  }
  slot.last_used = Clock::now();
  return out.empty() ? ": still here\n\n" : out;
}

void Server::event_stream(const httplib::Request& req, httplib::Response& res) {
  auto slot = slot_of(req, res);
  if (!slot) return;
  long after = 0;
  if (req.has_header("Last-Event-ID")) after = std::atol(req.get_header_value("Last-Event-ID").c_str());
  {
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (slot->listeners >= STREAMS_PER_GAME)
      return send_error(res, 503,
                        "this game is followed by " + std::to_string(STREAMS_PER_GAME) +
                            " pages already; close one of them");
    ++slot->listeners;
    if (after == 0) after = slot->next_event - 1;  // a new page wants only what comes next
  }
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      // Nothing may leave a stream's provider: an exception there would end
      // the whole server. A stream that fails ends; the page opens another.
      [slot, after](size_t, httplib::DataSink& sink) mutable {
        try {
          std::optional<std::string> out = next_events(*slot, after);
          return out && sink.write(out->data(), out->size());
        } catch (...) {
          return false;
        }
      },
      [slot](bool) {
        std::lock_guard<std::mutex> lock(slot->mutex);
        --slot->listeners;
        slot->last_used = Clock::now();
      });
}

void Server::routes() {
  http.set_payload_max_length(MAX_BODY);
  const int workers = REQUEST_WORKERS + STREAMS_PER_GAME * settings.max_games;
  http.new_task_queue = [workers] { return new httplib::ThreadPool(size_t(workers)); };
  // One request per connection: the head gate sees only a connection's
  // first head, and a later one would again hold a worker while it came.
  http.set_keep_alive_max_count(1);
  // No other site may show the board in a frame of its own, where its page
  // could lure the player into clicks (click-jacking).
  http.set_default_headers(
      {{"X-Frame-Options", "DENY"}, {"Content-Security-Policy", "frame-ancestors 'none'"}});
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (local_request(req)) return httplib::Server::HandlerResponse::Unhandled;
    send_error(
        res, 403,
        "refused: only pages served by this quillbar on 127.0.0.1:" + std::to_string(port) + " may use it");
    return httplib::Server::HandlerResponse::Handled;
  });
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    send_error(res, 500, "internal error");
  });
  http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;
    if (res.status == 413) return send_error(res, 413, "the request is too large");
    if (res.status != 404) return send_error(res, res.status, "malformed request");
    if (req.path.rfind("/api/", 0) == 0)
      return send_error(res, 404, "unknown request " + req.method + " " + req.path);
    res.set_content("Not found\n", "text/plain");
  });

  // The events stream over HTTP; every other request of the page is
  // answered as the browser build answers it.
  http.Get(std::string(GAME_PATH) + "/events",
           [this](const httplib::Request& req, httplib::Response& res) { event_stream(req, res); });
  http.Get("/api/settings",
           [this](const httplib::Request& req, httplib::Response& res) { answer_api(req, res); });
  http.Post("/api/.*", [this](const httplib::Request& req, httplib::Response& res) { answer_api(req, res); });
  http.Get("/help", [](const httplib::Request&, httplib::Response& res) {
    std::string path = find_data_file(std::string("engines/") + qb::HELP_FILE);
    std::error_code ec;
    // A regular file with something in it: opening a FIFO would hold the
    // worker until a writer came, and an empty page helps nobody.
    bool usable =
        std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 && !ec;
    std::ifstream in;
    if (usable) in.open(path, std::ios::binary);
    if (!in.is_open()) {
      res.status = 404;
      return res.set_content(
          "The help file engines/" + std::string(qb::HELP_FILE) + " is not installed beside this quillbar.\n",
          "text/plain");
    }
    std::ostringstream text;
    text << in.rdbuf();
    res.set_content(text.str(), "text/html");
  });
  http.Get("/.*", [](const httplib::Request& req, httplib::Response& res) {
    const PageFile* f = find_page_file(req.path);
    if (!f) {
      res.status = 404;  // the error handler words it
      return;
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_content(reinterpret_cast<const char*>(f->data), f->size, f->content_type);
  });
}

// What the engine lacks of its data, told once here and to every page: every
// game's engine starts from the same folder. One engine is started to ask.
std::vector<std::string> engine_lacks_at_start(const EngineConfig& engine_config) {
  EngineProcess engine;
  std::string error;
  if (!engine.start(engine_config, error)) return {};  // each game tells its own failure
  std::vector<std::string> lacks = missing_data(engine);
  for (const std::string& lack : lacks)
    std::fprintf(stderr, "serve: warning: the engine %s %s\n", engine_config.library.c_str(), lack.c_str());
  return lacks;
}

}  // namespace
}  // namespace host::web

int run_serve(const Args& args) {
  using namespace host;
  using namespace host::web;
  std::string library;
  int port = DEFAULT_PORT;
  bool open = false;
  ServeSettings settings;
  double first_time = 1.0;
  CLI::App app{"The board in the browser, served on 127.0.0.1.", "quillbar serve"};
  cli::describe(app, "usage: quillbar serve [options]");
  cli::add_int(app, "--port", port, 0, 65535, "--port wants 0 to 65535",
               "port on 127.0.0.1 (default 8080; 0 picks a free one)");
  app.add_flag("--open", open, "open the page in the web browser");
  cli::add_double(app, "--time", first_time, MIN_MOVE_TIME, MAX_MOVE_TIME,
                  "--time wants seconds from 0.05 to 600", "the page's first seconds per move (default 1)")
      ->type_name("S");
  app.add_option("--engine", library, "engine library (default engines/libquillbar.so)")
      ->type_name("LIBRARY");
  cli::add_int(app, "--max-games", settings.max_games, 1, 64, "--max-games wants 1 to 64",
               "engines running at once (default 4)");
  cli::add_double(app, "--idle", settings.idle_seconds, 1, 86400, "--idle wants seconds",
                  "end a game's engine S seconds after its page went away (default 300)")
      ->type_name("S");
  int db_cache = DEFAULT_DB_CACHE_MB;
  cli::add_int(
      app, "--db-cache", db_cache, MIN_DB_CACHE_MB, MAX_DB_CACHE_MB, "--db-cache wants 16 to 65536",
      "each engine's endgame database cache in MB (default " + std::to_string(DEFAULT_DB_CACHE_MB) + ")")
      ->type_name("MB");
  if (std::optional<int> status = cli::parse(app, args)) return *status;
  EngineLocation where = locate_engine(library);
  // The games' engines keep their settings apart from the user's (see
  // ServeSettings), in a folder that goes when serve ends.
  std::filesystem::path settings_root = os::make_private_temp_dir("quillbar-serve-");
  if (settings_root.empty()) return cli::refuse("serve", "cannot make a folder for the engines' settings");
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } cleanup{settings_root};
  settings.engine = EngineConfig{where.library, "", where.workdir, settings_root.string(), {}, {}};
  settings.engine.optional_commands.push_back("set dbmbytes " + std::to_string(db_cache));

  Server server(settings);
  server.api.first_move_time = first_time;
  server.routes();
  server.port = port == 0 ? server.http.bind_to_any_port("127.0.0.1") : port;
  if (server.port <= 0 || (port != 0 && !server.http.bind_to_port("127.0.0.1", port)))
    return cli::refuse("serve", "cannot listen on 127.0.0.1:" + std::to_string(port) + " (is it in use?)");
  std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/";
  std::printf("Quillbar serves the board at %s (Ctrl+C ends it)\n", url.c_str());
  std::fflush(stdout);
  server.api.engine_lacks = engine_lacks_at_start(settings.engine);  // before it listens
  if (open && !os::open_in_browser(url))
    std::fprintf(stderr, "serve: cannot start a browser; open %s\n", url.c_str());

  // Ctrl+C and a plain kill end serve in order: the engines quit and the
  // settings folder goes.
  std::signal(SIGINT, note_end_request);
  std::signal(SIGTERM, note_end_request);
  std::atomic<bool> running{true};
  std::thread reaper([&] {
    while (running) {
      std::this_thread::sleep_for(REAPER_TICK);
      if (g_end_requested) server.http.stop();
      server.games.close_idle();
    }
  });
  bool ok = server.http.listen_after_bind() || g_end_requested;
  running = false;
  reaper.join();
  return ok ? 0 : 1;
}
