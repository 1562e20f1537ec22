// Which requests the server answers: only those of pages it served itself.
// Another site's page in the same browser could otherwise drive it, or read
// from it through a name that resolves to 127.0.0.1 (DNS rebinding).
#pragma once

#include <optional>
#include <string>

namespace host::web {

// Whether a request's Host names this server (127.0.0.1 or localhost at
// its port) and its Origin, when it sends one, is a page of it. On port 80
// browsers leave the port out of both.
bool from_own_page(const std::string& host, const std::optional<std::string>& origin, int port);

}  // namespace host::web
