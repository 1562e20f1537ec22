// What an engine says it lacks of its data. Without its weights an engine
// plays far below itself, without its book it opens at random; a player
// would see only weak play, so the hosts tell it. They ask the engine (its
// about text) rather than look for files: the engine knows whether what it
// found was whole, and another program's engine keeps its data under other
// names.
#pragma once

#include <string>
#include <vector>

#include "engine.h"

namespace host {

// Each lack the about text reports, as words that follow the engine's
// name: "evaluates by material only: ...". None for a text that reports none.
std::vector<std::string> missing_data(const std::string& about_text);

// The engine's lacks, asked through its about command; none when it does
// not answer.
std::vector<std::string> missing_data(Engine& engine);

// Says each lack on standard error: "<command>: warning: <who> <lack>".
void warn_of_missing_data(const char* command, const std::string& who, Engine& engine);

}  // namespace host
