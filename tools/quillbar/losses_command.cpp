// losses: where an engine lost the games of a match, read from the match's
// PDN file: one line for each lost game with the move its score swung at
// and the phase there, then the losses counted by phase; with --fen-out,
// the positions a few moves before each swing, for self-play to start from.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "command_line.h"
#include "commands.h"
#include "losses.h"
#include "score_words.h"

namespace host {
namespace {

// Engine A of a match: Black in its first game.
std::string first_engine(const std::vector<PdnGame>& games) {
  for (const PdnGame& game : games)
    if (game.tag("Round") == "1") return game.tag("Black");
  return games.empty() ? "" : games.front().tag("Black");
}

std::string players(const std::vector<PdnGame>& games) {
  std::set<std::string> names;
  for (const PdnGame& game : games) names.insert({game.tag("Black"), game.tag("White")});
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  return list;
}

// `text` followed by spaces up to `width` characters: printf pads by bytes,
// and a score's minus sign takes three.
std::string padded(const std::string& text, size_t width) {
  size_t characters = 0;
  for (unsigned char byte : text) characters += (byte & 0xC0) != 0x80;
  return text + std::string(width > characters ? width - characters : 0, ' ');
}

std::string opening_of(const PdnGame& game) {
  return game.tag("Opening").empty() && !game.tag("FEN").empty() ? "(from a FEN)" : game.tag("Opening");
}

void print_losses(const std::vector<LostGame>& lost) {
  size_t width = std::string("Opening").size();
  for (const LostGame& l : lost) width = std::max(width, opening_of(*l.game).size());
  const int w = int(width);
  std::printf("%5s  %-6s  %-*s  %-16s  %-30s  %6s  %s\n", "Round", "Colour", w, "Opening", "Score swung at",
              "Score before -> after", "Pieces", "Phase");
  for (const LostGame& l : lost) {
    std::printf("%5s  %-6s  %-*s  ", l.game->tag("Round").c_str(), side_name(l.side), w,
                opening_of(*l.game).c_str());
    if (l.source == ScoreSource::NONE) {
      std::printf("no scores recorded\n");
      continue;
    }
    std::string scores = describe_score(l.before) + " -> " + describe_score(l.after);
    std::printf("%-16s  %s  %6d  %s%s\n", numbered_move(l.game->record, l.ply).c_str(),
                padded(scores, 30).c_str(), l.pieces, phase_name(phase_of(l.pieces)),
                l.source == ScoreSource::WINNER ? "  (the winner's scores)" : "");
  }
}

void print_by_phase(const std::vector<LostGame>& lost) {
  int counts[3] = {0, 0, 0}, unscored = 0;
  for (const LostGame& l : lost) {
    if (l.source == ScoreSource::NONE) ++unscored;
    else ++counts[int(phase_of(l.pieces))];
  }
  std::printf("By phase of the swing:");
  for (GamePhase phase : {GamePhase::OPENING, GamePhase::MIDDLEGAME, GamePhase::ENDGAME})
    std::printf(" %s %d,", phase_name(phase), counts[int(phase)]);
  std::printf(" without scores %d\n", unscored);
}

// One FEN a line, under a comment that says where they came from.
bool write_positions(std::ofstream& out, const std::vector<std::string>& positions, const std::string& engine,
                     const std::string& match, int plies_before) {
  out << "# " << plies_before << " plies before the swing of each game " << engine << " lost in " << match
      << "\n";
  for (const std::string& fen : positions) out << fen << "\n";
  out.flush();
  return bool(out);
}

}  // namespace
}  // namespace host

int run_losses(const Args& args) {
  using namespace host;
  std::string path, engine, fen_out;
  int plies_before = DEFAULT_PLIES_BEFORE_SWING;
  CLI::App app{"Each game an engine lost in a match: the move where its score swung, and the phase there.",
               "quillbar losses"};
  cli::describe(app, "usage: quillbar losses MATCH.pdn [--engine NAME] [--fen-out FILE [--plies-before N]]");
  app.add_option("pdn", path, "the match's games, as quillbar match wrote them")
      ->type_name("MATCH.pdn")
      ->required();
  app.add_option("--engine", engine, "the engine's name as in the Black and White tags (default: engine A)")
      ->type_name("NAME");
  app.add_option("--fen-out", fen_out,
                 "also write the position a few plies before each swing, one FEN a line (selfplay "
                 "--start-positions reads them)")
      ->type_name("FILE");
  cli::add_int(app, "--plies-before", plies_before, 0, std::numeric_limits<int>::max(),
               "--plies-before wants 0 or more",
               "how far before the swing those positions are (default " +
                   std::to_string(DEFAULT_PLIES_BEFORE_SWING) + ")")
      ->type_name("N");
  if (std::optional<int> status = cli::parse(app, args)) return *status;

  std::ifstream in(path, std::ios::binary);
  if (!in) return cli::refuse("losses", "cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<PdnGame> games;
  std::string error;
  if (!read_pdn(text.str(), games, error)) {
    std::fprintf(stderr, "losses: %s does not read: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  if (engine.empty()) engine = first_engine(games);
  bool plays = std::any_of(games.begin(), games.end(), [&](const PdnGame& g) {
    return g.tag("Black") == engine || g.tag("White") == engine;
  });
  if (!plays)
    return cli::refuse("losses",
                       "no game of \"" + engine + "\" in " + path + "; the players are " + players(games));
  // Opened before anything is printed, so that a path that cannot be
  // written is refused like any other mistake.
  std::ofstream fen_file;
  if (!fen_out.empty()) fen_file.open(fen_out, std::ios::binary);
  if (!fen_out.empty() && !fen_file) return cli::refuse("losses", "cannot write " + fen_out);
  std::vector<LostGame> lost = lost_games(games, engine);
  std::printf("%s lost %zu of its games in %s\n", engine.c_str(), lost.size(), path.c_str());
  if (!lost.empty()) print_losses(lost);
  print_by_phase(lost);
  if (fen_out.empty()) return 0;
  std::vector<std::string> positions = positions_before_swings(lost, plies_before);
  if (!write_positions(fen_file, positions, engine, path, plies_before)) {
    std::fprintf(stderr, "losses: writing %s failed\n", fen_out.c_str());
    return 1;
  }
  std::printf("%zu positions, %d plies before the swings, written to %s\n", positions.size(), plies_before,
              fen_out.c_str());
  return 0;
}
