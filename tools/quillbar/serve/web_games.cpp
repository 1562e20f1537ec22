/*
 * Keeps the open games by random id, each slot with its own engine process, worker thread and
 * event list. think and analyse claim the engine by setting engine_busy under the slot's lock.
 * think hands the move to the worker, which posts status lines and then a move or failure, and
 * clears the flag; analyse runs on the caller's thread. end marks a slot closed, stops its engine
 * or review, waits up to END_WAIT for the flag to clear, joins the worker and closes the process.
 * Locks are taken table first, then slot.
 */
#include "web_games.h"

#include <cstdlib>
#include <filesystem>
#include <random>

#include "board/fen.h"
#include "pdn.h"

namespace host::web {
namespace {

// Ids keep counting after the oldest events are dropped, so a reader whose last id is older than
// the front has missed some.
constexpr size_t KEPT_EVENTS = 64;  // a page that falls further behind reloads the state
constexpr auto END_WAIT = std::chrono::seconds(30);

// A fresh engine's first move loads its data; the player's move then goes
// as a new game, which clears the throw-away move's history again.
bool warm_up(EngineProcess& engine, MoveRequest& request, std::string& failure) {
  // The flag stays on `request`, which play_move then sends for the real move, so that move also
  // goes as a new game.
  request.info |= INFO_NEW_GAME;
  return load_engine_data(engine, request, failure);
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

// One generator shared by every thread, seeded with 64 bits from two random_device draws; the
// mutex serialises its use, and the id is 16 zero-padded hex digits.
std::string random_id() {
  static std::mutex mutex;
  static std::random_device seed;
  static std::mt19937_64 bits(((uint64_t)seed() << 32) ^ seed());
  std::lock_guard<std::mutex> lock(mutex);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)bits());
  return text;
}

void GameSlot::post(const std::string& type, Json data) {
  // The caller holds the slot's mutex; waiters on `changed` wake for each event.
  events.push_back({next_event++, type, std::move(data)});
  while (events.size() > KEPT_EVENTS) events.pop_front();
  last_used = Clock::now();
  changed.notify_all();
}

GameTable::~GameTable() {
  // The games leave the table under its lock but end outside it, since each end can wait up to
  // END_WAIT.
  std::map<std::string, std::shared_ptr<GameSlot>> all;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    all.swap(games_);
  }
  for (auto& [id, slot] : all) end(slot);
}

std::string GameTable::open() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (int(games_.size()) >= settings_.max_games) return "";
  std::string id = random_id();
  games_[id] = std::make_shared<GameSlot>();
  return id;
}

std::shared_ptr<GameSlot> GameTable::find(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = games_.find(id);
  if (it == games_.end()) return nullptr;
  // Table lock, then slot lock: the same order as close_idle, which keeps the two from
  // deadlocking.
  std::lock_guard<std::mutex> slot_lock(it->second->mutex);
  it->second->last_used = Clock::now();
  return it->second;
}

size_t GameTable::size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return games_.size();
}

void GameTable::close(const std::string& id) {
  std::shared_ptr<GameSlot> slot;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = games_.find(id);
    if (it == games_.end()) return;
    slot = it->second;
    games_.erase(it);
  }
  end(slot);
}

void GameTable::close_idle() {
  std::vector<std::shared_ptr<GameSlot>> idle;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = games_.begin(); it != games_.end();) {
      std::lock_guard<std::mutex> slot_lock(it->second->mutex);
      GameSlot& s = *it->second;
      // Only a game with no open stream, no engine work and no use for longer than idle_seconds is
      // ended.
      if (s.listeners == 0 && !s.engine_busy && seconds_since(s.last_used) > settings_.idle_seconds) {
        idle.push_back(it->second);
        it = games_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& slot : idle) end(slot);
}

// Stops whatever the engine does, waits for its holder to let go, then
// ends the process.
void GameTable::end(const std::shared_ptr<GameSlot>& slot) {
  {
    std::lock_guard<std::mutex> lock(slot->mutex);
    // Set first, so that think, analyse and start_review refuse new work from here on.
    slot->closed = true;
    slot->changed.notify_all();
  }
  // move_now takes the slot's lock itself, so it is called with that lock released.
  move_now(*slot);
  std::unique_lock<std::mutex> lock(slot->mutex);
  slot->changed.wait_for(lock, END_WAIT, [&] { return !slot->engine_busy; });
  std::thread worker = std::move(slot->worker);
  // The process is closed only when its holder let go within the wait.
  bool free = !slot->engine_busy;
  lock.unlock();
  // Joined outside the lock, because the worker takes the slot's lock as it finishes.
  if (worker.joinable()) worker.join();
  if (free) slot->engine.close();
}

EngineConfig GameTable::engine_config() {
  EngineConfig config = settings_.engine;
  if (!config.settings_dir.empty()) {
    // Each start gets the next number: with settings_dir "cfg", the first engine uses "cfg/1" and
    // the second "cfg/2".
    config.settings_dir =
        (std::filesystem::path(config.settings_dir) / std::to_string(++engines_started_)).string();
    std::error_code ignored;  // a folder that cannot be made fails the start, which says so
    std::filesystem::create_directories(config.settings_dir, ignored);
  }
  return config;
}

bool GameTable::ensure_engine(GameSlot& slot, std::string& error, bool* started) {
  // A running engine is reused and `*started` is left as it was, so the caller sets it to false
  // beforehand.
  if (slot.engine.running()) return true;
  if (started) *started = true;
  if (slot.engine.start(engine_config(), error)) return true;
  error = "the engine does not start: " + error;
  return false;
}

Started GameTable::think(GameSlot& slot, const GameRecord& game, const ThinkTime& time, bool new_game,
                         const Level* level, std::string& error) {
  std::unique_lock<std::mutex> lock(slot.mutex);
  // A game closed while this request was on its way: end() has joined its
  // last worker already, so a new one would outlive the game.
  if (slot.closed) {
    error = "no such game: it has ended (reload the page)";
    return Started::GONE;
  }
  if (slot.engine_busy) {
    error = "the engine is busy with this game; wait for its move or press Move now";
    return Started::BUSY;
  }
  slot.engine_busy = true;
  // Assigning a new thread to a still-joinable std::thread calls std::terminate, so the finished
  // worker is joined first.
  if (slot.worker.joinable()) slot.worker.join();  // it has finished: it let go of the engine
  MoveRequest request = think_request(game, time, new_game);
  // The deadline is the normal stop time plus hang_timeout seconds.
  request.give_up_after = request.stop_after + settings_.hang_timeout;
  slot.worker = std::thread([this, &slot, request, level] { play_move(slot, request, level); });
  return Started::YES;
}

// On the game's worker: one engine move, told to the page as it goes.
void GameTable::play_move(GameSlot& slot, MoveRequest request, const Level* level) {
  std::string failure;
  Json move;
  bool started = false;
  // The warm-up runs only for a freshly started engine; if the start fails, its reason is already
  // in `failure`.
  if (ensure_engine(slot, failure, &started) && (!started || warm_up(slot.engine, request, failure))) {
    auto tell_page = [&slot](const std::string& text) {
      std::lock_guard<std::mutex> status_lock(slot.mutex);
      slot.post("status", status_json(text));
    };
    MoveReply reply = level ? play_at_level(slot.engine, *level, request, slot.choices, tell_page)
                            : slot.engine.getmove(request, tell_page);
    move_event(request, reply, slot.engine.name(), move, failure);
  }
  std::lock_guard<std::mutex> lock(slot.mutex);
  // Exactly one of "move" or "failure" is posted, and engine_busy is cleared under the same lock,
  // after the event.
  if (failure.empty()) slot.post("move", move);
  else slot.post("failure", {{"error", failure}});
  slot.engine_busy = false;
  slot.changed.notify_all();
}

void GameTable::move_now(GameSlot& slot) {
  std::shared_ptr<GameReview> review;
  {
    std::lock_guard<std::mutex> lock(slot.mutex);
    review = slot.review;
    // During a review the stop goes to the review, which owns the engine's searches.
    if (slot.engine_busy && !review) slot.engine.request_stop();
  }
  // Outside the slot's lock: the review reports its progress under its own
  // lock and then takes the slot's.
  if (review) review->stop();
}

// Sets `status` to 404 for a closed game, 409 while the engine is busy, 502 when the engine fails
// and 200 with the scores.
Json GameTable::analyse(GameSlot& slot, const GameRecord& game, double seconds, int& status) {
  {
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.closed) {
      status = 404;
      return {{"error", "no such game: it has ended (reload the page)"}};
    }
    if (slot.engine_busy) {
      status = 409;
      return {{"error", "the engine is busy with this game; wait for its move or press Move now"}};
    }
    slot.engine_busy = true;
  }
  AnalysisInput input{game.position(), game.side_to_move(), {}, "", false};
  std::string failure;
  // With no legal move the engine is neither started nor asked, and the empty analysis is returned
  // with 200.
  if (!legal_moves(input.position, input.side).empty() && ensure_engine(slot, failure)) {
    failure = all_scores(slot.engine, input, seconds, settings_.hang_timeout);
  }
  {
    // The claim is released whether the analysis worked or not.
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.engine_busy = false;
    slot.changed.notify_all();
  }
  if (!failure.empty()) {
    status = 502;
    return {{"error", failure}};
  }
  status = 200;
  return analysis_json(input);
}

}  // namespace host::web
