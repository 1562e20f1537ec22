// The server's rule for whose requests it answers.
#include <gtest/gtest.h>

#include "own_page.h"

namespace host::web {
namespace {

TEST(OwnPage, HostAndOriginMustNameThisServer) {
  const std::optional<std::string> none;
  struct Case {
    int port;
    std::string host;
    std::optional<std::string> origin;
    bool answered;
  };
  const Case cases[] = {
      {8080, "127.0.0.1:8080", none, true},
      {8080, "localhost:8080", "http://localhost:8080", true},
      {8080, "127.0.0.1:8080", "http://127.0.0.1:8080", true},
      {8080, "127.0.0.1", none, false},  // port 80 meant
      {8080, "evil.example:8080", none, false},
      {8080, "127.0.0.1:8080", "http://evil.example", false},
      {8080, "127.0.0.1:8080", "null", false},
      {8080, "127.0.0.1:8080", "https://127.0.0.1:8080", false},
      // On port 80 a browser sends neither port: its own page must work.
      {80, "127.0.0.1", none, true},
      {80, "localhost", "http://localhost", true},
      {80, "127.0.0.1:80", "http://127.0.0.1:80", true},
      {80, "127.0.0.1", "http://evil.example", false},
      {80, "evil.example", none, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(from_own_page(c.host, c.origin, c.port), c.answered)
        << c.port << " " << c.host << " " << c.origin.value_or("(no Origin)");
}

}  // namespace
}  // namespace host::web
