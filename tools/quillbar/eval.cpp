// eval: the static evaluation of one position term by term, recorded by the
// engine's own evaluation in its trace mode, so the breakdown is the sum the
// engine makes and cannot drift from it.
#include <cstdio>
#include <string>

#include "board/fen.h"
#include "command_line.h"
#include "commands.h"
#include "engine_weights.h"
#include "eval/eval_trace.h"

int run_eval(const Args& args) {
  std::string fen;
  CLI::App app{"Shows the static evaluation of a position term by term.", "quillbar eval"};
  cli::describe(app, "usage: quillbar eval [--fen FEN]");
  // A position that does not read is a mistake on the command line, refused
  // as any other with the hint at --help.
  auto readable = [](const std::string& text) -> std::string {
    return qb::parse_fen(text) ? "" : "cannot read the position '" + text + "'";
  };
  app.add_option("--fen", fen, "position to evaluate (default the start)")
      ->type_name("FEN")
      ->check(CLI::Validator(readable, "FEN"));
  if (std::optional<int> status = cli::parse(app, args)) return *status;
  qb::FenPosition root{qb::start_position(), qb::BLACK};
  if (!fen.empty()) root = *qb::parse_fen(fen);
  std::string weights = host::load_engine_weights();
  std::printf("Weights: %s\n", weights.empty() ? "none found, material only" : weights.c_str());
  std::printf("%s\n", qb::position_text(root.position, root.side).c_str());
  qb::EvalTrace trace;
  qb::evaluate_traced(root.position, root.side, trace);
  std::fputs(qb::eval_trace_text(trace, root.side).c_str(), stdout);
  return 0;
}
