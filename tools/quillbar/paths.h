// Where the host finds its engine and data. In normal use the working
// directory is build/, which holds engines/ and openings/; when it is not,
// the same files are looked for beside the quillbar program.
#pragma once

#include <string>

#include "eval/weights.h"
#include "os.h"

namespace host {

constexpr const char* DEFAULT_ENGINE = os::ENGINE_LIBRARY;
constexpr const char* DEFAULT_DECK = "openings/three-move-deck.txt";
constexpr const char* ENGINES_FOLDER = "engines";
constexpr const char* WEIGHTS_FILES[] = {qb::KINGS_WEIGHTS_FILE, qb::NO_KINGS_WEIGHTS_FILE};

std::string executable_dir();  // empty when unknown

struct EngineLocation {
  std::string library;
  std::string workdir;  // where the engine finds its data; empty: ours
};

// An engine library named by the user, or the default one: in the working
// directory's engines/, else in the program's (and then the engine runs
// there, so that it finds its data files next to it). A named library that
// sits in a folder called engines runs in that folder's parent, likewise.
EngineLocation locate_engine(const std::string& requested);

// Whether the engine will find its weights where it runs: in that folder's
// engines/ when there is one, else in the folder itself. Without them it
// plays by material alone, which a match shows only as a weak engine.
bool engine_finds_weights(const EngineLocation& where);

// Says on standard error, for `command`, when `who` (the library) will play
// by material alone, and how to place it beside its data.
void warn_if_no_weights(const char* command, const std::string& who, const EngineLocation& where);

// A data file given relative to build/: found in the working directory or
// beside the program; returned as given when neither has it.
std::string find_data_file(const std::string& relative);

}  // namespace host
