/*
 * Looks in an engine's about text for the notes it gives when its weights or book did not load,
 * and turns each into a warning phrase. The overload taking an engine fetches that text, and the
 * warning prints one line per phrase.
 */
#include "engine_data.h"

#include <cstdio>

#include "interface/about.h"

namespace host {

std::vector<std::string> missing_data(const std::string& about_text) {
  std::vector<std::string> lacks;
  if (about_text.find(qb::MATERIAL_ONLY_NOTE) != std::string::npos)
    lacks.push_back("evaluates by material only: its weights are missing or damaged (its log says which)");
  if (about_text.find(qb::NO_BOOK_LINE) != std::string::npos)
    lacks.push_back("plays without an opening book: none loaded (its log says why)");
  return lacks;
}

std::vector<std::string> missing_data(Engine& engine) {
  CommandReply about = engine.command("about");
  // An engine that does not answer counts as lacking nothing, so no warning follows.
  return about.ok ? missing_data(about.text) : std::vector<std::string>{};
}

void warn_of_missing_data(const char* command, const std::string& who, Engine& engine) {
  for (const std::string& lack : missing_data(engine))
    std::fprintf(stderr, "%s: warning: %s %s\n", command, who.c_str(), lack.c_str());
}

}  // namespace host
