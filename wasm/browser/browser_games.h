// The board's games in the browser: one engine linked into the worker,
// shared by the page's games (a page opens one). A move asked for is made
// after the request has been answered (run_pending), so the page hears
// "thinking" first and the search's status lines and move as events. A
// review goes one position a call (run_review_step), so that the worker
// answers the page's requests between them: a stop among them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "linked_engine.h"
#include "review.h"
#include "web_api.h"
#include "web_engine_work.h"

namespace host::web {

// An event for the page about game `id`: "status", "move", "failure",
// "review" or "reviewed".
using EventSink = std::function<void(const std::string& id, const std::string& type, const Json& data)>;

class BrowserGames : public GameHost {
 public:
  static constexpr int MAX_GAMES = 4;  // a page and its reloads; they share the engine

  explicit BrowserGames(EventSink events) : events_(std::move(events)) {}

  std::string open() override;
  bool has(const std::string& id) override { return games_.count(id) > 0; }
  Started think(const std::string& id, const GameRecord& game, const ThinkTime& time, bool new_game,
                const Level* level, std::string& error) override;
  void move_now(const std::string& id) override;
  Json analyse(const std::string& id, const GameRecord& game, double seconds, int& status) override;
  bool review(const std::string& id, const GameRecord& game, double seconds, int& total, int& status,
              std::string& error) override;
  void close(const std::string& id) override;

  // Makes the move asked for by the last think, if any; its events go out.
  void run_pending();
  // Takes the review under way one step on: the engine's data, then one
  // position, its progress told to the page; at the end (or once stopped)
  // its findings. False when no review is left to go on with.
  bool run_review_step();

 private:
  struct Pending {
    std::string id;
    MoveRequest request;
    const Level* level;
  };
  struct Review {
    std::string id;
    MoveRequest first;  // the game's start, to warm the engine up with
    std::unique_ptr<GameReview> positions;
  };
  // The engine's first search loads its data; it is made before the first
  // timed one, as the native host does (load_engine_data).
  bool warm_up(const MoveRequest& like, std::string& failure);
  bool busy(std::string& error) const;
  void end_review(const std::string& failure);

  LinkedEngine engine_;
  EventSink events_;
  std::map<std::string, std::mt19937_64> games_;  // each game's level choices
  std::optional<Pending> pending_;
  std::optional<Review> review_;
  bool warm_ = false;
};

}  // namespace host::web
