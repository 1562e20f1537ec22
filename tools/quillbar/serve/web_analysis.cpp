/*
 * Turns the engine's all-scores status line into scored moves and then into the JSON the analysis
 * page shows. read_all_scores parses the line and ties each "from-to,score" word to a legal move
 * by its short text, storing the position the move leads to. analysis_json matches those positions
 * back to legal moves, puts each score in the mover's view, sorts best first and marks the best
 * and good moves.
 */
#include "web_analysis.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "score_words.h"

namespace host::web {
namespace {

struct ScoredMove {
  LegalMove move;
  int score;  // the mover's view
};

// `best` is from `side`'s view, so a lost score means the other side wins.
std::string database_verdict(int best, int side) {
  switch (score_outcome(best)) {
    case ScoreOutcome::WIN:
      return std::string(side_name(side)) + " wins";
    case ScoreOutcome::LOSS:
      return std::string(side_name(side ^ 1)) + " wins";
    default:  // inside the databases every position is won, lost or drawn
      return "a draw";
  }
}

Json move_json(const ScoredMove& m, int best) {
  Json out = {{"text", move_notation(m.move)},
              {"squares", m.move.squares},
              {"score", m.score},
              {"best", m.score == best},
              {"good", good_move(m.score, best)}};
  std::string words = score_words(m.score);
  if (!words.empty()) out["words"] = words;
  return out;
}

// The engine's short text of a move: its first and last squares.
std::string short_text(const LegalMove& m) {
  return std::to_string(m.squares.front()) + (m.capture ? "x" : "-") + std::to_string(m.squares.back());
}

}  // namespace

bool read_all_scores(const std::string& status, AnalysisInput& input) {
  std::string line = status.substr(0, status.find('\n'));
  int depth = 0, used = 0;
  double seconds = 0;
  // %n is not counted in sscanf's return, so 2 means both fields were read; a zero `used` means
  // the comma after the seconds was never reached.
  if (std::sscanf(line.c_str(), "depth %d, %lfs,%n", &depth, &seconds, &used) != 2 || used == 0) return false;
  std::vector<LegalMove> legal = legal_moves(input.position, input.side);
  // Two capture routes with the same ends share a text, so each one that is already taken is
  // passed over and the next score goes to the next route.
  std::vector<bool> taken(legal.size(), false);
  std::istringstream words(line.substr(used));
  std::string word;
  while (words >> word) {
    if (word == "pv") {
      std::getline(words >> std::ws, input.line);
      break;
    }
    size_t comma = word.find(',');
    // A word without a comma before "pv" makes the whole line unreadable; a text that matches no
    // legal move is skipped.
    if (comma == std::string::npos) return false;
    std::string text = word.substr(0, comma);
    int score = std::atoi(word.c_str() + comma + 1);
    for (size_t i = 0; i < legal.size(); ++i)
      if (!taken[i] && short_text(legal[i]) == text) {
        taken[i] = true;
        input.scores.push_back({legal[i].after, score});
        break;
      }
  }
  return true;
}

bool good_move(int score, int best) {
  if (score == best) return true;
  ScoreOutcome kept = score_outcome(best);
  if (kept == ScoreOutcome::LOSS) return false;
  if (kept != ScoreOutcome::OPEN) return score_outcome(score) == kept;
  // With an open best of 30, a score of 22 is good (8 ≤ 10) and a score of 18 is not.
  return best - score <= GOOD_MARGIN;
}

Json analysis_json(const AnalysisInput& input) {
  // In the engine's order, so that of equal scores its own choice leads.
  std::vector<LegalMove> legal = legal_moves(input.position, input.side);
  std::vector<ScoredMove> scored;
  for (const auto& [after, black_score] : input.scores)
    for (const LegalMove& m : legal)
      if (m.after == after) {
        scored.push_back({m, value_for(black_score, input.side)});
        break;
      }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const ScoredMove& a, const ScoredMove& b) { return a.score > b.score; });
  Json moves = Json::array();
  // With no scored moves, `best` is 0 and no verdict is given.
  int best = scored.empty() ? 0 : scored.front().score;
  for (const ScoredMove& m : scored) moves.push_back(move_json(m, best));
  Json answer = {
      {"side", input.side == qb::WHITE ? "white" : "black"}, {"moves", moves}, {"line", input.line}};
  if (input.in_databases && !scored.empty()) answer["verdict"] = database_verdict(best, input.side);
  return answer;
}

}  // namespace host::web
