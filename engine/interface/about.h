// The engine's name and its about text, as the host shows them.
#pragma once

#include <string>

namespace qb {

// What the engine tells a host about itself, through the exports and the
// commands alike.
constexpr int PROTOCOL_VERSION = 2;
constexpr const char* HELP_FILE = "QuillbarHelp.htm";  // beside the engine
constexpr const char* NO_STATIC_EVALUATION = "This engine does not use static evaluation\n";

// What the about text says when the engine lacks its data, for hosts to
// find: weights missing or damaged (it then evaluates by material only,
// said on the maker line), and no opening book loaded.
constexpr const char* MATERIAL_ONLY_NOTE = "Its weights did not load: it evaluates by material only.";
constexpr const char* NO_BOOK_LINE = "Not using an opening book database";

// "Quillbar(x64) 1.19c", with the instance suffix ("[1]") after "(x64)" once
// the start-up has claimed a number above 0.
std::string engine_name();

// The about box: name, version, date, maker, then the database, book and
// hash-table lines.
std::string about_text();

}  // namespace qb
