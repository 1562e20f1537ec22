#include "web_api.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>

namespace host::web {
namespace {

constexpr size_t MAX_MOVES = 2000;
constexpr double MAX_CLOCK = 86400;  // a day on the clock
const std::regex GAME_PATH("/api/games/([0-9a-f]{16})/([a-z]+)");

// A request being answered: its body, read once, and the reply so far. The
// checks below write the error into the reply themselves and say false.
struct Exchange {
  const std::string& body_text;
  Reply reply;

  void error(int status, const std::string& message) { reply = {status, {{"error", message}}}; }
  void json(int status, Json body) { reply = {status, std::move(body)}; }
};

// The request body as a JSON object; answers 400 itself when it is not one.
std::optional<Json> body_of(Exchange& ex) {
  Json body = ex.body_text.empty() ? Json::object() : Json::parse(ex.body_text, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    ex.error(400, "the request body is not a JSON object");
    return std::nullopt;
  }
  return body;
}

// The JSON types a request's fields may have, in the words of an error.
struct FieldType {
  bool (Json::*is)() const noexcept;
  const char* words;
};
constexpr FieldType TEXT{&Json::is_string, "a text"};
constexpr FieldType NUMBER{&Json::is_number, "a number"};
constexpr FieldType FLAG{&Json::is_boolean, "true or false"};
constexpr FieldType LIST{&Json::is_array, "a list"};
constexpr FieldType OBJECT{&Json::is_object, "an object"};

// True when the body has no field `name` or one of the type; else answers
// 400 naming the field, the type it wants and the type it got, before
// anything starts.
bool field_ok(const Json& body, const char* name, const FieldType& type, Exchange& ex) {
  auto it = body.find(name);
  if (it == body.end() || ((*it).*type.is)()) return true;
  // Appended piece by piece: GCC 12 sees a false overlap (-Wrestrict) in
  // the same text joined with operator+ here.
  std::string message = "'";
  message.append(name).append("' must be ").append(type.words).append(", not ").append(it->type_name());
  ex.error(400, message);
  return false;
}

bool fields_ok(const Json& body, std::initializer_list<std::pair<const char*, FieldType>> fields,
               Exchange& ex) {
  for (const auto& [name, type] : fields)
    if (!field_ok(body, name, type, ex)) return false;
  return true;
}

std::string string_field(const Json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : "";
}

// The game a request names by its start FEN and moves, replayed; answers
// 400 itself when it does not replay.
std::optional<GameRecord> game_of(const Json& body, Exchange& ex) {
  if (!fields_ok(body, {{"fen", TEXT}}, ex)) return std::nullopt;
  std::vector<std::string> moves;
  auto it = body.find("moves");
  if (it != body.end()) {
    if (!it->is_array() || it->size() > MAX_MOVES) {
      ex.error(400, "'moves' must be a list of at most " + std::to_string(MAX_MOVES) + " moves");
      return std::nullopt;
    }
    for (const Json& m : *it) {
      if (!m.is_string()) {
        ex.error(400, "every move must be a text such as \"11-15\"");
        return std::nullopt;
      }
      moves.push_back(m.get<std::string>());
    }
  }
  GameRecord game;
  std::string error;
  if (!replay_game(string_field(body, "fen"), moves, game, error)) {
    ex.error(400, error);
    return std::nullopt;
  }
  return game;
}

// The optional strength level; answers 400 itself when it names none.
// Absent, the engine plays its own move.
std::optional<const Level*> level_of(const Json& body, Exchange& ex) {
  auto it = body.find("level");
  if (it == body.end() || it->is_null()) return nullptr;
  const Level* level = nullptr;
  if (it->is_number_integer() && *it >= 1 && *it <= strength_levels().back().number)
    level = find_level(it->get<int>());
  if (!level) {
    ex.error(400, "'level' must be a level from 1 to " + std::to_string(strength_levels().back().number));
    return std::nullopt;
  }
  return level;
}

Json levels_json() {
  Json out = Json::array();
  for (const Level& level : strength_levels())
    out.push_back({{"number", level.number}, {"name", level.name}, {"about", level.about}});
  return out;
}

std::optional<double> seconds_of(const Json& body, Exchange& ex) {
  auto it = body.find("time");
  if (it == body.end()) return 1.0;
  if (!field_ok(body, "time", NUMBER, ex)) return std::nullopt;
  if (*it < MIN_MOVE_TIME || *it > MAX_MOVE_TIME) {
    ex.error(400, "'time' must be seconds from 0.05 to 600");
    return std::nullopt;
  }
  return it->get<double>();
}

// One number of the page's clock, in seconds from `least` (or just above it)
// to `most`; answers 400 naming it otherwise.
std::optional<double> clock_field(const Json& clock, const char* name, double least, bool above, double most,
                                  Exchange& ex) {
  auto it = clock.find(name);
  double v = it != clock.end() && it->is_number() ? it->get<double>() : -1;
  if (it == clock.end() || !it->is_number() || v < least || (above && v == least) || v > most) {
    char range[64];
    std::snprintf(range, sizeof range, "%s %g to %g", above ? "above" : "from", least, most);
    ex.error(400, "'clock." + std::string(name) + "' must be a number of seconds " + range);
    return std::nullopt;
  }
  return v;
}

// The engine's time for a move: `time` seconds, or its own `clock`
// {remaining, increment} in seconds, which its time management spends.
std::optional<ThinkTime> think_time_of(const Json& body, double seconds, Exchange& ex) {
  ThinkTime time;
  time.control.move_time = seconds;
  auto it = body.find("clock");
  if (it == body.end()) return time;
  if (body.contains("time")) {
    ex.error(400, "give either 'time' or 'clock', not both");
    return std::nullopt;
  }
  auto remaining = clock_field(*it, "remaining", 0, true, MAX_CLOCK, ex);
  auto increment = remaining ? clock_field(*it, "increment", 0, false, MAX_MOVE_TIME, ex) : std::nullopt;
  if (!increment) return std::nullopt;
  time.control.incremental = true;
  time.control.increment = *increment;
  time.remaining = *remaining;
  return time;
}

// A request for a game's engine: the position by its start and moves, and
// the seconds to spend. Answers the error itself when any part is missing
// or wrong.
struct EngineRequest {
  Json body;
  GameRecord game;
  double seconds;
};

std::optional<EngineRequest> engine_request_of(Exchange& ex) {
  auto body = body_of(ex);
  auto game = body ? game_of(*body, ex) : std::nullopt;
  auto seconds = game ? seconds_of(*body, ex) : std::nullopt;
  if (!seconds) return std::nullopt;
  return EngineRequest{std::move(*body), std::move(*game), *seconds};
}

void state(Exchange& ex) {
  auto body = body_of(ex);
  if (!body) return;
  if (auto game = game_of(*body, ex)) ex.json(200, game_state(*game));
}

void settings_of(const ApiSettings& settings, Exchange& ex) {
  Json out = {{"time", settings.first_move_time},
              {"max_games", settings.max_games},
              {"engine_lacks", settings.engine_lacks},
              {"levels", levels_json()}};
  out.update(settings.extra);
  ex.json(200, out);
}

void open_game(GameHost& games, const ApiSettings& settings, Exchange& ex) {
  std::string id = games.open();
  if (id.empty())
    return ex.error(503, "busy: " + std::to_string(settings.max_games) +
                             " games already have an engine; close one or try later");
  ex.json(201, {{"id", id}});
}

void think(GameHost& games, const std::string& id, Exchange& ex) {
  auto r = engine_request_of(ex);
  if (!r || !fields_ok(r->body, {{"new_game", FLAG}, {"clock", OBJECT}}, ex)) return;
  auto time = think_time_of(r->body, r->seconds, ex);
  if (!time) return;
  if (rules_outcome(r->game, 0).over()) return ex.error(400, "the game is over");
  bool new_game = r->body.value("new_game", false);
  auto level = level_of(r->body, ex);
  if (!level) return;
  std::string error;
  Started started = games.think(id, r->game, *time, new_game, *level, error);
  if (started != Started::YES) return ex.error(started == Started::GONE ? 404 : 409, error);
  ex.json(202, {{"thinking", true}});
}

void analyse(GameHost& games, const std::string& id, Exchange& ex) {
  auto r = engine_request_of(ex);
  if (!r) return;
  int status = 200;
  Json answer = games.analyse(id, r->game, r->seconds, status);
  ex.json(status, answer);
}

void review(GameHost& games, const std::string& id, Exchange& ex) {
  auto r = engine_request_of(ex);
  if (!r) return;
  int total = 0, status = 409;
  std::string error;
  if (!games.review(id, r->game, r->seconds, total, status, error)) return ex.error(status, error);
  ex.json(202, {{"total", total}});
}

void read_pdn(Exchange& ex) {
  auto body = body_of(ex);
  if (!body || !fields_ok(*body, {{"pdn", TEXT}}, ex)) return;
  Json game;
  std::string error;
  if (!read_one_pdn(string_field(*body, "pdn"), game, error)) return ex.error(400, error);
  ex.json(200, game);
}

void write_pdn(Exchange& ex) {
  auto body = body_of(ex);
  if (!body) return;
  auto game = game_of(*body, ex);
  if (!game || !fields_ok(*body, {{"tags", LIST}, {"result", TEXT}, {"notes", LIST}}, ex)) return;
  std::string error;
  if (!add_notes(body->value("notes", Json::array()), *game, error)) return ex.error(400, error);
  Json tags = body->value("tags", Json::array());
  ex.json(200, {{"pdn", game_pdn(*game, tags, string_field(*body, "result"))}});
}

// The requests about one open game; false when the path names none of them.
bool game_request(GameHost& games, const std::string& id, const std::string& verb, Exchange& ex) {
  static const char* const VERBS[] = {"think", "stop", "analyse", "review", "close"};
  if (std::find(std::begin(VERBS), std::end(VERBS), verb) == std::end(VERBS)) return false;
  if (verb == "close") {
    games.close(id);
    ex.json(200, {{"closed", true}});
    return true;
  }
  if (!games.has(id)) {
    ex.error(404, "no such game: it has ended (reload the page)");
    return true;
  }
  if (verb == "think") think(games, id, ex);
  else if (verb == "analyse") analyse(games, id, ex);
  else if (verb == "review") review(games, id, ex);
  else {
    games.move_now(id);
    ex.json(200, {{"stopped", true}});
  }
  return true;
}

}  // namespace

std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Reply answer(GameHost& games, const ApiSettings& settings, const std::string& method, const std::string& path,
             const std::string& body) {
  Exchange ex{body, {404, {{"error", "unknown request " + method + " " + path}}}};
  std::smatch game;
  if (method == "GET") {
    if (path == "/api/settings") settings_of(settings, ex);
  } else if (method == "POST") {
    if (path == "/api/state") state(ex);
    else if (path == "/api/games") open_game(games, settings, ex);
    else if (path == "/api/pdn/read") read_pdn(ex);
    else if (path == "/api/pdn/write") write_pdn(ex);
    else if (std::regex_match(path, game, GAME_PATH)) game_request(games, game[1], game[2], ex);
  }
  return ex.reply;
}

}  // namespace host::web
