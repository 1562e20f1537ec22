/*
 * Finds, in each game an engine lost, the move where its recorded score turned against it. Scores
 * are parsed from the move comments in Black's view and turned to the loser's view. They come from
 * the loser's own moves, or, when it recorded none, from the winner's. The swing gives the ply,
 * the scores around it and the pieces on the board, and the positions a few plies earlier are
 * collected once each as FEN.
 */
#include "losses.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

#include "board/fen.h"

namespace host {
namespace {

struct ScoredMove {
  int ply;
  int score;  // the loser's view
};

// The scores `side`'s engine recorded, turned to `view`'s side.
std::vector<ScoredMove> scores_of(const GameRecord& record, int side, int view) {
  std::vector<ScoredMove> scored;
  for (size_t i = 0; i < record.moves.size(); ++i) {
    // The side that made move i alternates from start_side, so only every other move belongs to
    // `side`.
    if ((record.start_side ^ int(i & 1)) != side) continue;
    if (std::optional<int> black_view = recorded_score(record.moves[i].comment))
      scored.push_back({int(i), view == qb::BLACK ? *black_view : -*black_view});
  }
  return scored;
}

// Where the scores turned against the loser: the move after which they
// stayed under LOSING_SCORE to the end; when they never did, the move with
// the largest fall. A level game (0) comes before the first score.
void find_swing(const std::vector<ScoredMove>& scored, LostGame& lost) {
  // Starts as "not found". The caller only passes a non-empty list, so scored[swing] below is
  // always in range.
  size_t swing = scored.size();
  // Walks back from the last score while it stays below LOSING_SCORE, leaving swing at the start
  // of that final run. With the scores -20, -150, -50, -200, -300, the walk stops at -50, so swing
  // is 3.
  for (size_t k = scored.size(); k-- > 0 && scored[k].score < LOSING_SCORE;) swing = k;
  // The last score is not losing, so the largest single drop is used instead.
  if (swing == scored.size()) {
    // The first move counts even when every score rose (each "fall" below
    // zero): a swing must be one of the scored moves.
    swing = 0;
    int largest_fall = std::numeric_limits<int>::min();
    for (size_t k = 0; k < scored.size(); ++k) {
      // The first move's fall is measured from 0. With the scores 30, -60, 10, the falls are -30,
      // 90 and -70, so swing is 1.
      int fall = (k ? scored[k - 1].score : 0) - scored[k].score;
      if (fall > largest_fall) largest_fall = fall, swing = k;
    }
  }
  lost.ply = scored[swing].ply;
  // When the swing is at the first scored move, 0 stands for the score before it.
  lost.before = swing ? scored[swing - 1].score : 0;
  lost.after = scored[swing].score;
}

}  // namespace

GamePhase phase_of(int pieces) {
  // 10 pieces or fewer is an endgame, 20 or more is the opening, and 11 to 19 is the middlegame.
  if (pieces <= ENDGAME_PIECES) return GamePhase::ENDGAME;
  if (pieces >= OPENING_PIECES) return GamePhase::OPENING;
  return GamePhase::MIDDLEGAME;
}

const char* phase_name(GamePhase phase) {
  switch (phase) {
    case GamePhase::OPENING:
      return "opening";
    case GamePhase::MIDDLEGAME:
      return "middlegame";
    default:
      return "endgame";
  }
}

std::optional<int> recorded_score(const std::string& comment) {
  for (size_t at = comment.find("value"); at != std::string::npos; at = comment.find("value", at + 1)) {
    char bound = 0;
    int value = 0;
    // Each "value" is tried in turn and accepted only when =, < or > and an integer follow.
    // "value>-35" gives -35, while "values" fails the %d and the search moves on.
    if (std::sscanf(comment.c_str() + at, "value%c%d", &bound, &value) == 2 && std::strchr("=<>", bound))
      return value;
  }
  return std::nullopt;
}

std::string numbered_move(const GameRecord& record, int ply) {
  // Counts plies as if the game began with Black, so an even count is a Black move. If White
  // starts, ply 0 counts as 1 and reads "1... ".
  int counted = ply + (record.start_side == qb::WHITE ? 1 : 0);
  bool black = counted % 2 == 0;
  return std::to_string(counted / 2 + 1) + (black ? ". " : "... ") + record.moves[size_t(ply)].text;
}

std::vector<LostGame> lost_games(const std::vector<PdnGame>& games, const std::string& engine) {
  std::vector<LostGame> lost;
  for (const PdnGame& game : games) {
    int side = -1;
    if (game.tag("Black") == engine && game.result == GameResult::WHITE_WINS) side = qb::BLACK;
    if (game.tag("White") == engine && game.result == GameResult::BLACK_WINS) side = qb::WHITE;
    // Draws, the engine's wins and games it did not play leave side at -1.
    if (side < 0) continue;
    LostGame l;
    l.game = &game;
    l.side = side;
    std::vector<ScoredMove> scored = scores_of(game.record, side, side);
    l.source = ScoreSource::LOSER;
    if (scored.empty()) {
      // Passing side as the view turns the winner's scores round into the loser's view.
      scored = scores_of(game.record, side ^ 1, side);
      l.source = ScoreSource::WINNER;
    }
    if (scored.empty()) {
      l.source = ScoreSource::NONE;
    } else {
      find_swing(scored, l);
      // Pieces are counted on the board before the swing move, which is the start when the swing
      // is at ply 0.
      const qb::Position before = l.ply ? game.record.moves[size_t(l.ply - 1)].after : game.record.start;
      l.pieces = std::popcount(before.occupied());
    }
    lost.push_back(l);
  }
  return lost;
}

std::vector<std::string> positions_before_swings(const std::vector<LostGame>& lost, int plies_before) {
  std::vector<std::string> positions;
  std::set<std::string> seen;
  for (const LostGame& l : lost) {
    if (l.source == ScoreSource::NONE) continue;
    const GameRecord& record = l.game->record;
    // Clamped at 0, so a swing sooner than plies_before gives the game's start.
    const int moves_played = std::max(0, l.ply - plies_before);
    const qb::Position p = moves_played ? record.moves[size_t(moves_played - 1)].after : record.start;
    // The side to move follows from how many plies were played since start_side.
    const qb::Side side = qb::Side(record.start_side ^ (moves_played & 1));
    std::string fen = qb::position_text(p, side);
    // The set drops repeated FENs, and the vector keeps them in game order.
    if (seen.insert(fen).second) positions.push_back(fen);
  }
  return positions;
}

}  // namespace host
