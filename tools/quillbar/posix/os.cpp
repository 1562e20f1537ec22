// The host program's operating-system services on POSIX systems.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "os.h"

namespace host::os {

std::string executable_path() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? "" : p.string();
}

std::string host_name() {
  char name[256] = "?";
  gethostname(name, sizeof name - 1);
  return name;
}

namespace {

// How long xdg-open gets to fail: one that is still running by then has
// handed the page to a browser and may wait for it to close.
constexpr int BROWSER_START_WAIT_MS = 3000;
constexpr int BROWSER_POLL_MS = 50;

// In a child: xdg-open with its output gone (without a browser it explains
// itself at length), then its verdict as the exit status.
[[noreturn]] void run_browser_opener(const std::string& url) {
  pid_t opener = fork();
  if (opener == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execlp("xdg-open", "xdg-open", url.c_str(), (char*)nullptr);
    _exit(127);
  }
  if (opener < 0) _exit(1);
  for (int waited = 0; waited < BROWSER_START_WAIT_MS; waited += BROWSER_POLL_MS) {
    int status = 0;
    if (waitpid(opener, &status, WNOHANG) == opener)
      _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
    usleep(BROWSER_POLL_MS * 1000);
  }
  _exit(0);  // still at work: its browser is running; init reaps it
}

}  // namespace

bool open_in_browser(const std::string& url) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) run_browser_opener(url);
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::tm local_time(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string make_private_temp_dir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : "";
}

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)); }

int terminal_width() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) return ws.ws_col;
  return 0;
}

bool enable_colour(std::FILE* stream) { return is_terminal(stream); }

std::FILE* take_standard_output() {
  int protocol_fd = dup(STDOUT_FILENO);
  std::FILE* protocol = protocol_fd >= 0 ? fdopen(protocol_fd, "w") : nullptr;
  if (!protocol || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return nullptr;
  return protocol;
}

void* load_library(const std::string& path, std::string& error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    error = why ? why : "?";
  }
  return library;
}

void* find_symbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace host::os
