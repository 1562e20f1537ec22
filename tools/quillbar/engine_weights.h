// The weights for the commands that run the engine's code in this process
// rather than through an engine library (bench, eval).
#pragma once

#include <string>

namespace host {

// Loads the weights the engine would use: engines/ in the current directory,
// as the engine looks for them, else engines/ beside this program. Returns
// the folder they came from; empty when none loaded (material only).
std::string load_engine_weights();

}  // namespace host
