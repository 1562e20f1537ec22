// The board's API inside the browser's Web Worker (wasm/site/worker.js):
// web_answer takes a request as the page would send it to `quillbar serve`
// and returns "STATUS JSON"; web_run_pending then makes the move a think
// asked for, and web_review_step takes a review one position on. Events
// reach the worker through Module.onEvent.
#include <emscripten.h>

#include <string>

#include "browser_games.h"
#include "interface/exports.h"

namespace {

using namespace host::web;

EM_JS(void, post_event, (const char* id, const char* type, const char* data), {
  if (Module.onEvent) Module.onEvent(UTF8ToString(id), UTF8ToString(type), UTF8ToString(data));
});

EM_JS(int, stop_asked, (), { return Module.stopAsked && Module.stopAsked() ? 1 : 0; });

BrowserGames& games() {
  static BrowserGames table([](const std::string& id, const std::string& type, const Json& data) {
    post_event(id.c_str(), type.c_str(), json_text(data).c_str());
  });
  return table;
}

ApiSettings& settings() {
  static ApiSettings s;
  s.max_games = BrowserGames::MAX_GAMES;
  s.extra = {{"engine_in_browser", true}, {"threads", 1}};
  return s;
}

// The page's "move now" as the searches poll it.
void hook_stop() {
  static bool hooked = [] {
    host::set_stop_asked([] { return stop_asked() != 0; });
    return true;
  }();
  (void)hooked;
}

std::string g_answer;  // the last answer, read by the caller before the next request

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* web_answer(const char* method, const char* path, const char* body) {
  Reply reply;
  try {
    reply = answer(games(), settings(), method, path, body);
  } catch (...) {
    reply = {500, {{"error", "internal error"}}};
  }
  g_answer = std::to_string(reply.status) + " " + json_text(reply.body);
  return g_answer.c_str();
}

EMSCRIPTEN_KEEPALIVE void web_run_pending() {
  hook_stop();
  try {
    games().run_pending();
  } catch (...) {}
}

// 1 while the review has more to do: the worker calls again once it has
// answered what the page asked meanwhile.
EMSCRIPTEN_KEEPALIVE int web_review_step() {
  hook_stop();
  try {
    return games().run_review_step() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Sent once the engine's data is in its file system, before the first
// search: the settings the browser's engine plays with.
EMSCRIPTEN_KEEPALIVE const char* web_engine_command(const char* text) {
  char reply[host::LinkedEngine::TEXT_SIZE] = {};
  ::enginecommand(text, reply);
  reply[sizeof reply - 1] = 0;
  g_answer = reply;
  return g_answer.c_str();
}
}
