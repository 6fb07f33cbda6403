#include "platform/web_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

#include "platform/sjis.h"

extern char** environ;

namespace {

int (*g_launcher)(const std::string&) = nullptr;

int spawn_xdg_open(const std::string& url) {
  std::string prog = "xdg-open";
  char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
  // Reap launchers started earlier without waiting for them (a launcher may stay until the
  // browser closes).
  static std::vector<pid_t> started;
  // Each call polls the children spawned earlier with WNOHANG and drops those for which waitpid
  // returns nonzero, so finished launchers are reaped without blocking.
  for (size_t i = 0; i < started.size();) {
    if (waitpid(started[i], nullptr, WNOHANG) != 0)
      started.erase(started.begin() + static_cast<long>(i));
    else
      ++i;
  }
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return -1;
  started.push_back(pid);
  return 0;
}

bool starts_with_nocase(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && sjis_equal_nocase(s.substr(0, p.size()), p);
}

}  // namespace

std::string web_address_for(std::string_view address) {
  std::string url;
  if (starts_with_nocase(address, "http://") || starts_with_nocase(address, "https://")) {
    url = std::string(address);
  } else if (starts_with_nocase(address, "www.")) {
    url = "http://" + std::string(address);
  } else {
    return std::string();
  }
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return std::string();
  std::string utf8;
  if (!sjis_to_utf8_strict(url, utf8)) return std::string();
  return utf8;
}

int open_web_address(std::string_view address) {
  std::string url = web_address_for(address);
  if (url.empty()) return -1;
  return g_launcher ? g_launcher(url) : spawn_xdg_open(url);
}

void set_web_launcher(int (*launcher)(const std::string& url)) { g_launcher = launcher; }

void reset_web_open() { g_launcher = nullptr; }
