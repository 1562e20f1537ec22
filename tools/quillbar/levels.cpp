#include "levels.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "game/score.h"

namespace host {
namespace {

// A margin wider than any two scores lie apart: the engine then scores
// every move exactly instead of only testing it against the best.
constexpr int EVERY_MOVE_MARGIN = 8000;
// Scores from qb::DECIDED_SCORE out are results the search has proven (a
// database or a forced win); between them, noise of a few men cannot change
// a choice. The engine marks a move it did not score with qb::EXCLUDED_SCORE.
using qb::DECIDED_SCORE;
constexpr int UNSCORED = qb::EXCLUDED_SCORE;
constexpr int NO_LIMIT = 100000;

constexpr int WIN_CODE = 1, LOSS_CODE = 2, NO_CLAIM = 3;

// clang-format off
constexpr Level LEVELS[] = {
    {1, "Beginner", "Plays carelessly and often leaves pieces to be taken: a first opponent.",
     false, 0.005, 150, NO_LIMIT, 30},
    {2, "Novice", "Knows the moves but often misses what its opponent threatens.",
     false, 0.005, 100, 500, 15},
    {3, "Casual", "Sees simple shots, but still drops a man now and then.",
     false, 0.008, 50, 250, 6},
    {4, "Club", "Plays sound checkers with the odd slip when the position gets sharp.",
     false, 0.015, 25, 120, 2},
    {5, "Strong", "Careful and hard to beat; its only errors are small ones.",
     false, 0.03, 10, 50, 0},
    {6, "Full strength", "The engine at its best, thinking for the time you give it.",
     true, 0, 0, 0, 0},
};
// clang-format on

bool scored(const ScoredMove& m) { return m.score > -UNSCORED && m.score < UNSCORED; }

int best_score(const std::vector<ScoredMove>& moves) {
  int best = std::numeric_limits<int>::min();
  for (const ScoredMove& m : moves)
    if (scored(m)) best = std::max(best, m.score);
  return best;
}

// The moves a level would consider: all scored moves within its largest
// loss of the best. Never empty: the best always qualifies, and with no
// scored move at all every move does.
std::vector<size_t> candidates(const Level& level, const std::vector<ScoredMove>& moves) {
  int best = best_score(moves);
  int floor = level.full_strength ? best : best - level.largest_loss;
  std::vector<size_t> out;
  for (size_t i = 0; i < moves.size(); ++i)
    if (scored(moves[i]) && moves[i].score >= floor) out.push_back(i);
  if (out.empty())
    for (size_t i = 0; i < moves.size(); ++i) out.push_back(i);
  return out;
}

}  // namespace

std::span<const Level> strength_levels() { return LEVELS; }

const Level* find_level(int number) {
  for (const Level& level : LEVELS)
    if (level.number == number) return &level;
  return nullptr;
}

size_t choose_move(const Level& level, const std::vector<ScoredMove>& moves, std::mt19937_64& rng) {
  std::vector<size_t> pool = candidates(level, moves);
  if (std::uniform_int_distribution<int>(0, 99)(rng) < level.error_percent)
    return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
  std::normal_distribution<double> noise(0.0, std::max(level.noise, 0));
  size_t chosen = pool[0];
  double chosen_value = -std::numeric_limits<double>::infinity();
  for (size_t i : pool) {
    double value = moves[i].score + (level.noise > 0 ? noise(rng) : 0.0);
    if (value > chosen_value) {
      chosen = i;
      chosen_value = value;
    }
  }
  return chosen;
}

int level_claim(const Level& level, const std::vector<ScoredMove>& moves) {
  std::vector<size_t> pool = candidates(level, moves);
  auto all = [&](auto test) {
    return std::all_of(pool.begin(), pool.end(), [&](size_t i) { return test(moves[i]); });
  };
  if (all([](const ScoredMove& m) { return scored(m) && m.score >= DECIDED_SCORE; })) return WIN_CODE;
  if (all([](const ScoredMove& m) { return scored(m) && m.score <= -DECIDED_SCORE; })) return LOSS_CODE;
  return NO_CLAIM;
}

MoveReply play_at_level(Engine& engine, const Level& level, const MoveRequest& request, std::mt19937_64& rng,
                        const StatusListener& on_status) {
  if (level.full_strength) return engine.getmove(request, on_status);
  auto start = std::chrono::steady_clock::now();
  double seconds = std::min(request.maxtime, level.time_cap);
  BestMoves best = engine.best_moves(request.position, request.side, seconds, EVERY_MOVE_MARGIN, 0);
  MoveReply reply;
  reply.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!best.ok) {
    reply.failure = best.failure;
    return reply;
  }
  reply.ok = true;
  if (best.moves.empty()) {  // no move: the game is lost, the board stays
    reply.after = request.position;
    reply.result = LOSS_CODE;
    return reply;
  }
  std::vector<ScoredMove> moves;
  for (const auto& [after, black_score] : best.moves)
    moves.push_back({after, request.side == qb::WHITE ? -black_score : black_score});
  reply.after = moves[choose_move(level, moves, rng)].after;
  reply.result = level_claim(level, moves);
  return reply;
}

}  // namespace host
