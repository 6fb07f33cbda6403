/*
 * Implements the shared test helpers: temporary folders are kept in a process-wide list and
 * removed by an exit handler that is registered when the first folder is made. It also reads and
 * writes whole files, counts occurrences of a piece of text, runs shell commands in a folder and
 * snapshots a folder tree, and in AddressSanitizer builds it can switch off leak reports. A
 * listener is registered during static initialisation that calls ResetEngineState() as each test
 * case starts.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include "engine/engine_reset.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include <sys/wait.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__; Clang reports the sanitizer only through __has_feature, which
// is checked only when the preprocessor knows it.
#define VARO_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARO_HAVE_LSAN 1
#endif
#endif
#ifdef VARO_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

namespace {
// Folders made by make_temp_dir in this process; removed when the process ends, so that a full
// test run leaves nothing behind (set VARO_KEEP_TEST_DIRS to keep them for a look).
std::vector<std::string>& made_dirs() {
  // Allocated and never deleted, so no destructor can touch the list before or while
  // remove_made_dirs reads it at exit.
  static std::vector<std::string>* dirs = new std::vector<std::string>();
  return *dirs;
}

void remove_made_dirs() {
  if (std::getenv("VARO_KEEP_TEST_DIRS")) return;
  for (const std::string& d : made_dirs()) {
    std::error_code ec;
    // The error_code overload keeps a folder that is already gone or cannot be removed from
    // throwing during exit; the remaining folders are still tried.
    std::filesystem::remove_all(d, ec);
  }
}
}  // namespace

std::string make_temp_dir(const char* tag) {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X's in place.
  std::string templ = std::string(base && *base ? base : "/tmp") + "/" + tag + "-XXXXXX";
  char* made = mkdtemp(templ.data());
  if (!made) return std::string();
  // The handler is registered only while the list is still empty, so it is registered once; a
  // failed mkdtemp returns before this and records nothing.
  if (made_dirs().empty()) std::atexit(remove_made_dirs);
  made_dirs().emplace_back(made);
  return std::string(made);
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream's state after the write reports a failed or short write.
  return static_cast<bool>(f);
}

bool read_file(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

int count(const std::string& text, const std::string& piece) {
  int n = 0;
  // The search resumes after the whole match, so overlapping occurrences count once: "aaa" holds
  // "aa" one time.
  for (size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + piece.size())) ++n;
  return n;
}

std::string read_or_empty(const std::string& path) {
  std::string bytes;
  read_file(path, bytes);
  return bytes;
}

int shell_in(const std::string& dir, const std::string& cmd) {
  int rc = std::system(("cd '" + dir + "' && " + cmd + " >.out 2>.err").c_str());
  // A command ended by a signal gives -1 rather than an exit status.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void ignore_system_library_leaks() {
#ifdef VARO_HAVE_LSAN
  __lsan_disable();
#endif
}

std::map<std::string, std::string> folder_snapshot(const std::string& dir, const std::vector<std::string>& skip) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  std::error_code ec;
  // An error opening or advancing the iterator ends the walk, keeping the entries gathered so far.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), dir).generic_string();
    bool skipped = false;
    // A skip entry matches only an exact relative path; entries below a skipped folder are still
    // listed.
    for (const std::string& s : skip) skipped = skipped || rel == s;
    if (skipped) continue;
    // symlink_status describes the link itself rather than its target.
    const fs::file_status st = it->symlink_status();
    if (fs::is_symlink(st))
      entries[rel] = "link to " + fs::read_symlink(it->path()).string();
    else if (fs::is_regular_file(st))
      entries[rel] = "file " + read_or_empty(it->path().string());
    else
      entries[rel] = "kind " + std::to_string(static_cast<int>(st.type()));
  }
  return entries;
}

}  // namespace testsupport

// Every test case of every test program starts from the engine's program-start state, whatever
// the cases before it in the same process left behind (run whole, filtered or shuffled).
namespace {

class ResetEngineStateBeforeEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { ResetEngineState(); }
};

// Runs during static initialisation, so the listener is installed before any test starts; gtest
// owns the listener once it is appended.
const bool kResetListenerInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetEngineStateBeforeEachTest);
  return true;
}();

}  // namespace
