// selfplay: plays engine games at a fixed depth and writes their quiet
// positions with the game results and the search's values, for the trainer.
//
// The games are played in chunks (selfplay_chunks.h), each written when it
// is finished, so that a run of many hours resumes where it stopped. Worker
// processes (selfplay_workers.h) take the chunks one at a time, on every
// core and, under mpirun, on every rank (selfplay_ranks.h). Every game draws
// its random moves from its own number and every chunk starts with an empty
// hash table and database cache, so the file is the same however the run
// was cut or shared.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/fen.h"
#include "command_line.h"
#include "endgame/databases.h"
#include "eval/weights.h"
#include "interface/base/setting_text.h"
#include "interface/base/settings.h"
#include "interface/search_settings_now.h"
#include "notation.h"
#include "openings.h"
#include "search/fixed_depth.h"
#include "search/tt.h"
#include "train/progress.h"
#include "train/selfplay_chunks.h"
#include "train/selfplay_game.h"
#include "train/selfplay_ranks.h"
#include "train/selfplay_workers.h"
#include "train/start_positions.h"
#include "train/training_data.h"

namespace {

using namespace qb::train;

constexpr uint32_t WORKER_HASH_MB = 16;
constexpr int WORKER_DB_CACHE_MB = 64;

struct Options {
  std::string out, weights = "engines/", deck = "openings/three-move-deck.txt", databases, start_file;
  int games = 1000, chunk_games = 100, workers = 0;  // 0: this machine's cores, shared by its ranks
  uint32_t seed = 1;
  SelfPlaySettings play;
};

// Reads the command line into `o`; returns the status to end with when
// there is nothing to play (help asked for, or a mistake).
std::optional<int> parse(int argc, char** argv, Options& o) {
  constexpr int MOST = std::numeric_limits<int>::max();
  CLI::App app{"Plays engine games at a fixed depth and writes their positions as training data.",
               "selfplay"};
  cli::describe(app, "usage: selfplay --out FILE [options]   (or: mpirun -n N selfplay --out FILE ...)");
  app.add_option("--out", o.out, "the training data file")->type_name("FILE")->required();
  cli::add_int(app, "--games", o.games, 1, MOST, "--games wants a positive number",
               "games to play (default 1000)");
  cli::add_int(app, "--depth", o.play.depth, 1, MOST, "--depth wants a positive number",
               "plies searched per move (default 6)")
      ->type_name("D");
  cli::add_int(app, "--random-plies", o.play.random_plies, 0, MOST, "--random-plies wants 0 or more",
               "up to R random moves after the opening (default 4)")
      ->type_name("R");
  cli::add_int(app, "--workers", o.workers, 1, MOST, "--workers wants a positive number",
               "worker processes (default: the number of cores, shared by the MPI ranks on one machine)")
      ->type_name("W");
  app.add_option("--weights", o.weights, "weights directory (default engines/)")->type_name("DIR");
  app.add_option("--openings", o.deck, "opening deck (default openings/three-move-deck.txt)")
      ->type_name("FILE");
  app.add_option("--start-positions", o.start_file,
                 "more positions to start games from, one FEN a line (as quillbar losses --fen-out writes "
                 "them); games take the deck's openings and these in turn")
      ->type_name("FILE");
  app.add_option("--seed", o.seed, "random seed (default 1)")->type_name("S");
  cli::add_int(app, "--chunk", o.chunk_games, 1, MOST, "--chunk wants a positive number",
               "games per chunk, the unit a resumed run skips (default 100)");
  app.add_option("--databases", o.databases,
                 "win/loss/draw endgame databases: games end at the first position they cover, with "
                 "its proven result (default: none)")
      ->type_name("DIR");
  if (std::optional<int> status = cli::parse(app, argc, argv)) return status;
  if (o.out.empty()) return cli::refuse("selfplay", "--out needs a file name");
  if (!o.weights.empty() && o.weights.back() != '/') o.weights += '/';
  return std::nullopt;
}

// A file's text, to tell a changed start-position file from the one a
// stopped run began with (FNV-1a).
std::string checksum_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : text.str()) hash = (hash ^ byte) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)hash);
  return hex;
}

// What a resumed run must share with the run it continues.
ChunkPlan chunk_plan(const Options& o) {
  std::string shape = "depth " + std::to_string(o.play.depth) + "\nrandom-plies " +
                      std::to_string(o.play.random_plies) + "\nseed " + std::to_string(o.seed) +
                      "\nweights " + o.weights + "\nopenings " + o.deck + "\ndatabases " + o.databases;
  if (!o.start_file.empty()) shape += "\nstart-positions " + o.start_file + " " + checksum_of(o.start_file);
  return ChunkPlan{o.out, o.games, o.chunk_games, shape};
}

// The position an opening leads to; its moves were checked when the deck was read.
qb::FenPosition opening_position(const host::Opening& opening) {
  qb::FenPosition at{qb::start_position(), qb::BLACK};
  for (const std::string& move : opening.notation) {
    auto legal = host::legal_moves(at.position, at.side);
    at.position = legal[host::find_move(move, legal).index].after;
    at.side = qb::opponent_of(at.side);
  }
  return at;
}

// Where games start: the deck's openings, then the start positions; game g
// takes the (g mod count)th.
bool load_starts(const Options& o, std::vector<qb::FenPosition>& starts) {
  std::vector<host::Opening> deck;
  std::string error;
  if (!host::load_openings(o.deck, deck, error)) {
    std::fprintf(stderr, "selfplay: %s\n", error.c_str());
    return false;
  }
  for (const host::Opening& opening : deck) starts.push_back(opening_position(opening));
  if (o.start_file.empty()) return true;
  std::vector<qb::FenPosition> more;
  if (!load_start_positions(o.start_file, more, error)) {
    std::fprintf(stderr, "selfplay: %s\n", error.c_str());
    return false;
  }
  starts.insert(starts.end(), more.begin(), more.end());
  return true;
}

// The databases' verdict on a quiet position they cover, as a game result.
bool database_label(const qb::Position& p, qb::Side side, Result& result) {
  if (!qb::within_wld_limits(p)) return false;
  int mover_wins = side == qb::BLACK ? BLACK_WINS : WHITE_WINS;
  switch (qb::driver_lookup(qb::g_wld.handle, p, side, false)) {
    case qb::WLD_WIN:
      result = Result(mover_wins);
      return true;
    case qb::WLD_LOSS:
      result = Result(BLACK_WINS - mover_wins);
      return true;
    case qb::WLD_DRAW:
      result = DRAWN;
      return true;
    default:
      return false;
  }
}

// Opens the databases the way the engine does, so that the searches probe
// them too; the engine allocates its hash table anew on the way, of the
// same size.
bool open_worker_databases(const std::string& dir) {
  qb::g_settings.hashsize.store(WORKER_HASH_MB);
  qb::g_settings.dbmbytes.store(WORKER_DB_CACHE_MB);
  qb::set_text_setting(qb::g_settings.dbpath, dir);
  qb::g_database_waits = qb::DatabaseWaits{0, 0, 0};
  char status[1024] = "";
  qb::init_databases(status, qb::TT_MEMORY);
  return qb::g_wld.handle != nullptr;
}

// A chunk's games must not depend on the chunks its worker played before:
// it starts with an empty hash table and a freshly opened database cache
// (what the cache holds decides which lookups a search may skip). Opening
// costs a fraction of a second, a chunk minutes.
bool start_chunk_afresh(const Options& o) {
  if (!o.databases.empty()) {
    qb::close_databases(qb::TT_MEMORY);
    if (!open_worker_databases(o.databases)) {
      std::fprintf(stderr, "selfplay: cannot open the databases in %s\n", o.databases.c_str());
      return false;
    }
  }
  qb::start_unhosted_searches(WORKER_HASH_MB);
  return true;
}

bool start_worker(const Options& o) {
  qb::g_settings.searchthreads.store(1);
  if (!qb::load_weights(o.weights.c_str())) {
    std::fprintf(stderr, "selfplay: cannot load weights from %s\n", o.weights.c_str());
    return false;
  }
  return start_chunk_afresh(o);  // refuses databases that do not open before any game
}

bool play_chunk(const Options& o, const SelfPlaySettings& play, const std::vector<qb::FenPosition>& starts,
                const ChunkPlan& plan, int chunk, const std::function<void(int)>& game_done) {
  if (!start_chunk_afresh(o)) return false;
  std::vector<TrainingPosition> positions;
  for (int g = plan.first_game(chunk); g < plan.end_game(chunk); ++g) {
    std::mt19937 random(o.seed * 7919u + uint32_t(g));
    const qb::FenPosition& start = starts[size_t(g) % starts.size()];
    size_t before = positions.size();
    play_selfplay_game(start.position, start.side, play, random, positions);
    game_done(int(positions.size() - before));
  }
  std::string error;
  if (write_training_file(plan.chunk_path(chunk), positions, &error)) return true;
  std::fprintf(stderr, "selfplay: %s\n", error.c_str());
  return false;
}

// Games and positions played by this run, on every rank.
struct Tally {
  long games = 0, positions = 0;
  long games_elsewhere = 0;  // of them, by the other ranks
};

// Plays this rank's share of the chunks `todo`; the lead also shows the
// progress of all ranks. True when every rank's workers ended well.
bool play_chunks(const Options& o, const RankInfo& ranks, const ChunkPlan& plan, const std::vector<int>& todo,
                 const std::vector<qb::FenPosition>& starts, long already, Tally& tally) {
  std::optional<ProgressBar> bar;
  if (ranks.lead()) bar.emplace("games", o.games, already);
  auto count = [&](long games, long positions) {
    tally.games += games, tally.positions += positions;
    if (bar) bar->advance(games);
  };
  auto count_elsewhere = [&](long games, long positions) {
    tally.games_elsewhere += games;
    count(games, positions);
  };
  std::unique_ptr<RankDealer> dealer = rank_dealer(ranks, todo, count_elsewhere);
  SelfPlaySettings play = o.play;
  if (!o.databases.empty()) play.exact_label = database_label;
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const int workers = o.workers > 0 ? o.workers : std::max(1, cores / ranks.ranks_here);
  WorkerJob job{[&] { return start_worker(o); },
                [&](int chunk, const std::function<void(int)>& game_done) {
                  return play_chunk(o, play, starts, plan, chunk, game_done);
                }};
  bool ok = run_workers(workers, job, *dealer, [&](int positions) { count(1, positions); });
  ok = dealer->finish(ok);
  if (bar) bar->finish();
  return ok;
}

int run(int argc, char** argv, const RankInfo& ranks) {
  Options o;
  if (std::optional<int> status = parse(argc, argv, o)) return *status;
  std::vector<qb::FenPosition> starts;
  bool ready = load_starts(o, starts);
  ChunkPlan plan = chunk_plan(o);
  std::string error;
  // The lead alone writes the plan, and every rank waits for its word.
  if (ready && ranks.lead() && !start_or_resume(plan, error)) {
    std::fprintf(stderr, "selfplay: %s\n", error.c_str());
    ready = false;
  }
  if (!all_ranks_agree(ready)) return 1;
  const std::vector<int> todo = missing_chunks(plan);
  long already = o.games;
  for (int c : todo) already -= plan.end_game(c) - plan.first_game(c);
  if (already > 0 && ranks.lead())
    std::fprintf(stderr, "selfplay: resuming, %ld of %d games done\n", already, o.games);

  const auto start = std::chrono::steady_clock::now();
  Tally tally;
  bool played = play_chunks(o, ranks, plan, todo, starts, already, tally);
  if (!ranks.lead()) return played ? 0 : 1;
  long total = played ? join_chunks(plan, error) : -1;
  if (total < 0) {
    std::fprintf(stderr, "selfplay: %s\n",
                 error.empty() ? "a worker failed; run again to resume" : error.c_str());
    return 1;
  }
  double hours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 3600;
  std::printf("%ld positions from %d games in %s; this run: %ld games, %ld positions, %.0f positions an hour",
              total, o.games, o.out.c_str(), tally.games, tally.positions,
              hours > 0 ? tally.positions / hours : 0.0);
  if (ranks.ranks > 1) std::printf(" (%ld of its games on the other ranks)", tally.games_elsewhere);
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const RankInfo ranks = start_ranks();
  const int status = run(argc, argv, ranks);
  end_ranks();
  return status;
}
