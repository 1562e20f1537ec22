// review: a game's every move judged by the engine, written back as PDN
// with the marks as move annotations and comments.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "command_line.h"
#include "commands.h"
#include "engine_data.h"
#include "os.h"
#include "paths.h"
#include "pdn.h"
#include "review.h"

namespace host {
namespace {

constexpr int DEFAULT_PROCESSES = 2;  // both cores of a usual small machine
// The "--processes wants 1 to 16" message below repeats this bound, so the two change together.
constexpr int MAX_PROCESSES = 16;
constexpr int LOGGED_EVERY = 10;  // positions between progress lines in a log

// Puts each mark on its move, the review's words before any comment the
// move already had.
void annotate(GameRecord& game, const std::vector<ReviewedMove>& reviewed) {
  for (const ReviewedMove& r : reviewed) {
    if (r.mark == MoveMark::NONE) continue;
    // Plies count from 1, so ply 1 is moves[0].
    PlayedMove& m = game.moves[size_t(r.ply - 1)];
    m.nag = mark_nag(r.mark);
    m.comment = review_comment(r) + (m.comment.empty() ? "" : " " + m.comment);
  }
}

// "Black: 1 inaccuracy, 2 blunders; White: none".
std::string marks_summary(const std::vector<ReviewedMove>& reviewed) {
  std::string out;
  for (int side : {qb::BLACK, qb::WHITE}) {
    std::string marks;
    for (MoveMark mark : {MoveMark::INACCURACY, MoveMark::MISTAKE, MoveMark::BLUNDER, MoveMark::LOST_WIN,
                          MoveMark::LOST_DRAW}) {
      int n = 0;
      // The bool adds 1 only when both side and mark match; each side and mark takes its own pass
      // over the list.
      for (const ReviewedMove& r : reviewed) n += r.side == side && r.mark == mark;
      // Marks with no moves are left out; a side with none at all is shown as "none".
      if (n) marks += (marks.empty() ? "" : ", ") + std::to_string(n) + " " + mark_name(mark);
    }
    out += std::string(out.empty() ? "" : "; ") + side_name(side) + ": " + (marks.empty() ? "none" : marks);
  }
  return out;
}

}  // namespace
}  // namespace host

int run_review(const Args& args) {
  using namespace host;
  std::string input, out_path, library;
  double seconds = 1;
  int processes = DEFAULT_PROCESSES;
  CLI::App app{"Every move of a game judged by the engine; the game written back with its marks.",
               "quillbar review"};
  cli::describe(app, "usage: quillbar review GAME.pdn [options]");
  app.add_option("game", input, "PDN file; its first game is reviewed")->required()->type_name("GAME.pdn");
  cli::add_double(app, "--time", seconds, 0.01, 600, "--time wants seconds from 0.01 to 600",
                  "seconds of search per position (default 1)")
      ->type_name("S");
  app.add_option("--out", out_path, "write the annotated game here (default standard output)")
      ->type_name("FILE");
  cli::add_int(app, "--processes", processes, 1, MAX_PROCESSES, "--processes wants 1 to 16",
               "engine processes sharing the positions (default 2)")
      ->type_name("N");
  app.add_option("--engine", library, "engine library (default engines/libquillbar.so)")
      ->type_name("LIBRARY");
  if (std::optional<int> status = cli::parse(app, args)) return *status;

  std::ifstream in(input, std::ios::binary);
  if (!in) return cli::refuse("review", "cannot read " + input);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<PdnGame> games;
  std::string error;
  if (!read_pdn(text.str(), games, error)) return cli::refuse("review", input + ": " + error);
  if (games.empty()) return cli::refuse("review", input + " holds no game");
  // Only the first game is reviewed; any others in the file are not written back.
  PdnGame game = games.front();

  EngineLocation where = locate_engine(library);
  EngineConfig config{where.library, "", where.workdir, "", {}};
  // The processes stay in this vector, which never grows, so the pointers in workers remain valid
  // through run().
  std::vector<EngineProcess> engines(static_cast<size_t>(processes));
  std::vector<EngineProcess*> workers;
  for (EngineProcess& e : engines) workers.push_back(&e);
  // The first one here, to tell what it lacks once; the review starts the
  // others.
  if (!engines.front().start(config, error)) {
    std::fprintf(stderr, "review: the engine %s does not start: %s\n", where.library.c_str(), error.c_str());
    return 1;
  }
  warn_of_missing_data("review", "the engine " + where.library, engines.front());

  // On a terminal, "\r" rewrites one progress line in place. In a log, a line appears when done is
  // a multiple of 10, which can be skipped: if a search completes forced moves as well, done may
  // jump from 9 to 11.
  bool live = os::is_terminal(stderr);
  auto started = std::chrono::steady_clock::now();
  GameReview review(game.record, seconds);
  ReviewOutcome outcome = review.run(
      workers, [&] { return config; },
      [live](int done, int total) {
        if (live) std::fprintf(stderr, "\rreview: %d of %d positions", done, total);
        else if (done % LOGGED_EVERY == 0) std::fprintf(stderr, "review: %d of %d positions\n", done, total);
      });
  // Ends the rewritten line, so later messages start on a line of their own.
  if (live) std::fputs("\n", stderr);
  // A failure writes no game at all, even when some moves were already scored.
  if (!outcome.failure.empty()) {
    std::fprintf(stderr, "review: %s\n", outcome.failure.c_str());
    return 1;
  }
  // Timed from the start of the review, not from the start of the first engine above.
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "review: %d positions in %.1f s; %s\n", review.total(), took,
               marks_summary(outcome.moves).c_str());

  annotate(game.record, outcome.moves);
  std::string pdn = write_pdn(game);
  // The summary went to stderr, so stdout carries nothing but the PDN.
  if (out_path.empty()) {
    std::fputs(pdn.c_str(), stdout);
    return 0;
  }
  std::ofstream out(out_path, std::ios::binary);
  out << pdn;
  // The flush shows whether the write succeeded; a file that cannot be opened also fails here.
  if (!out.flush()) return cli::refuse("review", "cannot write " + out_path);
  return 0;
}
