/*
 * Helpers for commands that drive one engine: choosing the root position from an optional FEN, and
 * starting the library that locate_engine finds, reporting a failure on standard error under the
 * command's name.
 */
#include "one_engine.h"

#include <cstdio>

#include "engine_data.h"
#include "paths.h"

namespace host {

std::optional<qb::FenPosition> root_position(const std::string& fen) {
  // An empty FEN means the standard start with Black to move; otherwise parse_fen decides, and its
  // empty optional marks an unreadable FEN.
  if (fen.empty()) return qb::FenPosition{qb::start_position(), qb::BLACK};
  return qb::parse_fen(fen);
}

bool start_one_engine(const char* command, const std::string& library, EngineProcess& engine) {
  EngineLocation where = locate_engine(library);
  std::string error;
  if (engine.start(EngineConfig{where.library, "", where.workdir, "", {}}, error)) {
    warn_of_missing_data(command, "the engine " + where.library, engine);
    return true;
  }
  std::fprintf(stderr, "%s: the engine %s does not start: %s\n", command, where.library.c_str(),
               error.c_str());
  return false;
}

}  // namespace host
