#include "head_gate.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace host::web {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* HEAD_END = "\r\n\r\n";
// A head that came in part is looked at again this often: its bytes stay in
// the socket, so waiting for them to become readable would not wait at all.
constexpr milliseconds RECHECK_PAUSE{20};
// After a refusal the client's further bytes are read and dropped for this
// long, so that it can read the answer before the connection closes (closing
// on unread bytes would reset it and lose the answer).
constexpr milliseconds REFUSAL_LINGER{2000};

enum class Stage {
  fresh,    // nothing looked at yet: wait until readable
  partial,  // part of a head: look again after RECHECK_PAUSE
  refused,  // answered; dropping what still comes until REFUSAL_LINGER
};

struct Waiting {
  int fd;
  Clock::time_point deadline;
  Stage stage = Stage::fresh;
};

std::string refusal(int status, const char* reason, const std::string& error) {
  std::string body = "{\"error\":\"" + error + "\"}";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

class HeadGate {
 public:
  int next(int listener) {
    for (;;) {
      if (!ready_.empty()) {  // several may come whole in one look
        int fd = ready_.front();
        ready_.pop_front();
        return fd;
      }
      std::vector<pollfd> polled = poll_list(listener);
      int waited = ::poll(polled.data(), polled.size(), poll_timeout());
      if (waited < 0 && errno != EINTR) return -1;
      if (polled[0].revents & (POLLNVAL | POLLERR | POLLHUP)) {
        close_all();
        errno = EBADF;
        return -1;
      }
      if (polled[0].revents & POLLIN) take_new(listener);
      look_at_waiting(polled);
    }
  }

 private:
  std::vector<pollfd> poll_list(int listener) const {
    std::vector<pollfd> polled{{listener, POLLIN, 0}};
    for (const Waiting& w : waiting_) {
      short events = w.stage == Stage::partial ? 0 : POLLIN;  // errors and hang-ups come regardless
      polled.push_back({w.fd, events, 0});
    }
    return polled;
  }

  int poll_timeout() const {
    if (waiting_.empty()) return -1;
    auto now = Clock::now();
    auto until = std::min_element(waiting_.begin(), waiting_.end(), [](const Waiting& a, const Waiting& b) {
                   return a.deadline < b.deadline;
                 })->deadline;
    auto wait = std::chrono::duration_cast<milliseconds>(until - now) + milliseconds(1);
    for (const Waiting& w : waiting_)
      if (w.stage == Stage::partial) wait = std::min(wait, RECHECK_PAUSE);
    return int(std::max(wait, milliseconds(0)).count());
  }

  void take_new(int listener) {
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) waiting_.push_back({fd, Clock::now() + HEAD_TIME});
  }

  // Moves every connection on: ready, refused, dropped or still waiting.
  void look_at_waiting(const std::vector<pollfd>& polled) {
    auto now = Clock::now();
    std::vector<Waiting> still;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
      Waiting w = waiting_[i];
      short events = i + 1 < polled.size() ? polled[i + 1].revents : 0;
      bool keep = w.stage == Stage::refused ? drain(w, now) : look_at_head(w, events, now);
      if (keep) still.push_back(w);
    }
    waiting_ = std::move(still);
  }

  // False when the connection has left the gate (to the library or closed).
  bool look_at_head(Waiting& w, short events, Clock::time_point now) {
    if (events & (POLLERR | POLLNVAL)) return drop(w);
    if (w.stage == Stage::fresh && !(events & (POLLIN | POLLHUP)) && now < w.deadline) return true;
    static char buffer[HEAD_BYTES + 1];
    ssize_t got = ::recv(w.fd, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return drop(w);
    std::size_t bytes = got > 0 ? std::size_t(got) : 0;
    if (std::search(buffer, buffer + bytes, HEAD_END, HEAD_END + 4) != buffer + bytes) {
      ready_.push_back(w.fd);
      return false;
    }
    if (bytes > HEAD_BYTES)
      return refuse(w, now,
                    refusal(431, "Request Header Fields Too Large",
                            "the request head is longer than " + std::to_string(HEAD_BYTES / 1024) + " kB"));
    if (now >= w.deadline) {
      if (bytes == 0) return drop(w);  // an idle connection: nothing to answer
      return refuse(
          w, now,
          refusal(408, "Request Timeout",
                  "the request head did not arrive within " + std::to_string(HEAD_TIME.count()) + " s"));
    }
    if (bytes > 0) w.stage = Stage::partial;
    return true;
  }

  bool refuse(Waiting& w, Clock::time_point now, const std::string& answer) {
    ssize_t ignored = ::send(w.fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    (void)ignored;  // a client that cannot take it loses only its answer
    ::shutdown(w.fd, SHUT_WR);
    w.stage = Stage::refused;
    w.deadline = now + REFUSAL_LINGER;
    return true;
  }

  // Reads and drops what a refused client still sends; false once it has
  // closed or its time is up.
  bool drain(const Waiting& w, Clock::time_point now) {
    static char scratch[64 * 1024];
    ssize_t got = ::recv(w.fd, scratch, sizeof scratch, MSG_DONTWAIT);
    bool open = got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    return open && now < w.deadline ? true : drop(w);
  }

  bool drop(const Waiting& w) {
    ::close(w.fd);
    return false;
  }

  void close_all() {
    for (const Waiting& w : waiting_) ::close(w.fd);
    for (int fd : ready_) ::close(fd);
    waiting_.clear();
    ready_.clear();
  }

  std::vector<Waiting> waiting_;
  std::deque<int> ready_;
};

HeadGate g_gate;  // only the library's listening thread calls in

}  // namespace
}  // namespace host::web

int gated_accept(int listener, sockaddr*, socklen_t*) { return host::web::g_gate.next(listener); }
