/*
 * Returns the first of engines/ here or beside this program whose weights file exists and loads,
 * else empty.
 */
#include "engine_weights.h"

#include <filesystem>

#include "eval/weights.h"
#include "paths.h"

namespace host {

std::string load_engine_weights() {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string dirs[] = {"engines/", (fs::path(executable_dir()) / "engines/").string()};
  for (const std::string& dir : dirs)
    if (fs::exists(dir + qb::KINGS_WEIGHTS_FILE, ec) && qb::load_weights(dir.c_str())) return dir;
  return "";
}

}  // namespace host
