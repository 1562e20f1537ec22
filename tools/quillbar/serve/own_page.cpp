#include "own_page.h"

namespace host::web {
namespace {

constexpr int DEFAULT_HTTP_PORT = 80;
constexpr const char* LOCAL_NAMES[] = {"127.0.0.1", "localhost"};

bool names_this_server(const std::string& authority, int port) {
  for (const std::string name : LOCAL_NAMES) {
    if (authority == name + ":" + std::to_string(port)) return true;
    // A bare name counts only on port 80: "localhost" matches there, but on 8080 only
    // "localhost:8080" does.
    if (port == DEFAULT_HTTP_PORT && authority == name) return true;
  }
  return false;
}

}  // namespace

bool from_own_page(const std::string& host, const std::optional<std::string>& origin, int port) {
  if (!names_this_server(host, port)) return false;
  if (!origin) return true;
  const std::string scheme = "http://";
  return origin->rfind(scheme, 0) == 0 && names_this_server(origin->substr(scheme.size()), port);
}

}  // namespace host::web
