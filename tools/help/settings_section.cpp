// settings_section OUT: writes the settings part of the help page, one table
// row for every keyword that "set" or "get" accepts, taken from the command
// interpreter's own keyword lists. A setting's words for the player, its
// values, default and whether it is kept come from its row in the settings
// table; the keywords that are no setting have their words here. A keyword
// without words, or words for a keyword the engine does not accept, stops the
// build with the keyword's name, so the page cannot fall behind.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "interface/command.h"
#include "interface/base/setting_table.h"

namespace {

// The tables of the page, in their order. The facts table names the
// engine's facts before the keywords kept for host programs.
struct Group {
  qb::HelpGroup id;
  const char* name;
  const char* heading;
  const char* introduction;
  bool facts_first;
};

const Group GROUPS[] = {
    {qb::HelpGroup::play, "play", "Playing settings",
     "How the engine plays and how much of the computer it uses.", false},
    {qb::HelpGroup::databases, "databases", "Endgame database settings",
     "Where the endgame databases are and how the engine uses them.", false},
    {qb::HelpGroup::facts, "facts", "Facts and host-program details",
     "Answers about the engine and the computer, and keywords that exist for host programs. "
     "Changing the last ones makes no difference to play.",
     true},
};

// The words for a keyword that is no setting; a setting's are in its row.
struct KeywordHelp {
  const char* keyword;
  qb::HelpGroup group;
  const char* meaning;  // HTML
  const char* values;   // HTML
};

const KeywordHelp OTHER_KEYWORDS[] = {
    {"check_wld_dir", qb::HelpGroup::databases,
     "Tells what a folder holds, without changing anything: <code>Quillbar WLD database found "
     "for 5 pieces</code> or <code>No WLD database found in FOLDER</code>.",
     "a folder"},
    {"check_mtc_dir", qb::HelpGroup::databases,
     "The same for a distance database: <code>Quillbar DTW database found for 5 pieces</code> "
     "or <code>No MTC or DTW database found in FOLDER</code>.",
     "a folder"},
    {"dbpieces", qb::HelpGroup::databases,
     "The number of pieces of the win/loss/draw database in use; 0 when none was found. "
     "Known after the engine's first move.",
     "a number of pieces"},
    {"cpus", qb::HelpGroup::facts, "The number of logical processors the engine counted.", "a number"},
    {"gametype", qb::HelpGroup::facts, "The game the engine plays: 21, English/American checkers.", "21"},
    {"protocolversion", qb::HelpGroup::facts,
     "The version of the host interface: 2. Setting it changes nothing.", "2"},
};

std::string quoted(const char* text) { return *text ? "<code>" + std::string(text) + "</code>" : "none"; }

bool contains(const std::vector<const char*>& list, const std::string& word) {
  return std::any_of(list.begin(), list.end(), [&](const char* k) { return word == k; });
}

// Every accepted keyword has its help, and all help is for accepted keywords.
bool help_matches_commands(const std::vector<const char*>& set_words,
                           const std::vector<const char*>& get_words) {
  std::set<std::string> described;
  bool ok = true;
  auto describe = [&](const char* keyword, const char* meaning) {
    if (!*meaning) return;
    described.insert(keyword);
    if (!contains(set_words, keyword) && !contains(get_words, keyword)) {
      std::fprintf(stderr, "help for '%s', which neither set nor get accepts\n", keyword);
      ok = false;
    }
  };
  for (const qb::SettingRow& row : qb::SETTING_ROWS) describe(row.keyword, row.help);
  for (const KeywordHelp& h : OTHER_KEYWORDS) describe(h.keyword, h.meaning);
  for (const auto* list : {&set_words, &get_words})
    for (const char* keyword : *list)
      if (!described.count(keyword)) {
        std::fprintf(stderr, "no help for the keyword '%s'\n", keyword);
        ok = false;
      }
  return ok;
}

std::string commands_of(const std::string& keyword, const std::vector<const char*>& set_words,
                        const std::vector<const char*>& get_words) {
  bool set = contains(set_words, keyword), get = contains(get_words, keyword);
  return set && get ? "set get" : set ? "set" : "get";
}

std::string table_row(const char* keyword, const std::string& commands, const std::string& meaning,
                      const std::string& values, const std::string& default_value, const std::string& kept) {
  std::string shown = commands == "set get" ? "set, get" : commands;
  return "<tr data-keyword=\"" + std::string(keyword) + "\" data-commands=\"" + commands + "\"><td><code>" +
         keyword + "</code></td><td>" + shown + "</td><td>" + meaning + "</td><td>" + values + "</td><td>" +
         default_value + "</td><td>" + kept + "</td></tr>\n";
}

std::string default_of(const qb::SettingRow& row) {
  if (row.shown_default) return row.shown_default;
  return row.number ? std::to_string(row.default_number) : quoted(row.default_text);
}

std::string setting_rows(qb::HelpGroup group, const std::vector<const char*>& set_words,
                         const std::vector<const char*>& get_words) {
  std::string html;
  for (const qb::SettingRow& row : qb::SETTING_ROWS)
    if (row.help_group == group)
      html += table_row(row.keyword, commands_of(row.keyword, set_words, get_words), row.help,
                        row.values ? row.values : qb::range_text(row), default_of(row),
                        row.kept() ? "yes" : "no");
  return html;
}

// Keywords that are no setting have neither a default nor a place in the
// store.
std::string other_rows(qb::HelpGroup group, const std::vector<const char*>& set_words,
                       const std::vector<const char*>& get_words) {
  std::string html;
  for (const KeywordHelp& h : OTHER_KEYWORDS)
    if (h.group == group)
      html += table_row(h.keyword, commands_of(h.keyword, set_words, get_words), h.meaning, h.values,
                        "&mdash;", "&mdash;");
  return html;
}

std::string section(const std::vector<const char*>& set_words, const std::vector<const char*>& get_words) {
  std::string html;
  for (const Group& group : GROUPS) {
    html += "<h3 id=\"settings-" + std::string(group.name) + "\">" + group.heading + "</h3>\n<p>" +
            group.introduction + "</p>\n";
    html +=
        "<table class=\"settings\">\n<tr><th>Keyword</th><th>Command</th><th>What it does"
        "</th><th>Values</th><th>Default</th><th>Kept</th></tr>\n";
    const std::string settings = setting_rows(group.id, set_words, get_words);
    const std::string others = other_rows(group.id, set_words, get_words);
    html += group.facts_first ? others + settings : settings + others;
    html += "</table>\n";
  }
  return html;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: settings_section OUT\n");
    return 2;
  }
  const std::vector<const char*> set_words = qb::set_keywords(), get_words = qb::get_keywords();
  if (!help_matches_commands(set_words, get_words)) return 1;

  std::string html = section(set_words, get_words);
  FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(html.data(), 1, html.size(), out) != html.size() || std::fclose(out)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
