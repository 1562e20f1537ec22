// Where the WebAssembly programs sit: at the root of the module's own file
// system, where their data is packed (engines/).
#include "paths.h"

namespace host {

std::string executable_dir() { return "/"; }

}  // namespace host
