/*
 * Runs the engine's programs in a child process on a per-test copy of the demo game folder, then
 * reads back what they left: exit status, captured output, PNG screenshots, frame hashes, variable
 * dumps and WAV audio. Run is the core step: it forks, sets the child's limits and rights, sends
 * its output to files in cwd, execs the program and polls until it ends or a deadline passes.
 * PlayInput, HeadlessRunsGames and SceneRun::play build argument lists around Run. The pixel
 * helpers all read through Shot::at, and the audio helpers split stereo into channels and measure
 * one tone per window.
 */
#include "integration/demo_support.h"

#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "platform/image_decode.h"
#include "platform/sound.h"

namespace fs = std::filesystem;

namespace demotest {

std::string DemoGameDir() { return std::string(VARO_BINARY_DIR) + "/demo/game"; }
std::string HeadlessProgram() { return std::string(VARO_BINARY_DIR) + "/src/varo-headless"; }
std::string WindowProgram() { return std::string(VARO_BINARY_DIR) + "/src/varo"; }
std::string DemoInputFile() { return std::string(VARO_SOURCE_DIR) + "/demo/headless-input.txt"; }

std::string CopyDemoGame() {
  std::string dir = testsupport::make_temp_dir("demo-game");
  std::error_code ec;
  // The error_code overloads keep this from throwing: a missing game folder ends the loop at once,
  // and the copy is then an empty folder.
  for (const auto& e : fs::directory_iterator(DemoGameDir(), ec)) {
    if (!e.is_regular_file()) continue;
    std::string name = e.path().filename().string();
    // Only what the build made: the settings file and the archives.
    if (name == "_CONFIG.VRO" || name.rfind("vr_", 0) == 0) fs::copy_file(e.path(), dir + "/" + name, ec);
  }
  return dir;
}

GameCopy::~GameCopy() {
  std::error_code ec;
  // HasFailure looks at the running test, so a failed test keeps its folder and screenshots for
  // inspection.
  if (!dir.empty() && !::testing::Test::HasFailure()) fs::remove_all(dir, ec);
}

bool ObeyFolderPermissions() {
  // The bounding set first: root regains every right it holds at the next program start.
  if (prctl(PR_CAPBSET_READ, CAP_DAC_OVERRIDE, 0, 0, 0) == 1 && prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0)
    return false;
  // Version 3 of capget fills two 32-bit data words; CAP_DAC_OVERRIDE is below 32, so only data[0]
  // is changed.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const uint32_t bit = 1u << CAP_DAC_OVERRIDE;
  data[0].effective &= ~bit;
  data[0].permitted &= ~bit;
  data[0].inheritable &= ~bit;
  if (syscall(SYS_capset, &header, data) != 0) return false;
  // A failing capset has already returned false, so the bounding set is the last thing left to
  // confirm.
  return prctl(PR_CAPBSET_READ, CAP_DAC_OVERRIDE, 0, 0, 0) != 1;
}

RunResult Run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
              int guard_seconds, int64_t file_size_limit, bool obey_permissions) {
  RunResult r;
  // The capture files sit in cwd, so they fall under the same file size limit, and each run
  // overwrites the previous run's capture.
  const std::string out_path = cwd + "/.run-stdout", err_path = cwd + "/.run-stderr";
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test, even when it is killed
    // Setup or exec failures exit with 127, and limit or rights failures with 126; the parent sees
    // these as the status.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    if (file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (obey_permissions && !ObeyFolderPermissions()) _exit(126);
    // Output is redirected only after the limits are set, so the capture files obey them too.
    if (!freopen(out_path.c_str(), "w", stdout) || !freopen(err_path.c_str(), "w", stderr)) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // A failed fork returns status -1 with killed false and empty output.
  if (pid < 0) return r;
  int st = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(guard_seconds);
  while (true) {
    // WNOHANG lets the loop check the deadline every 20 ms; after SIGKILL, the blocking waitpid
    // reaps the child.
    pid_t w = waitpid(pid, &st, WNOHANG);
    if (w == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      r.killed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A killed or signalled child keeps status -1.
  if (!r.killed && WIFEXITED(st)) r.status = WEXITSTATUS(st);
  testsupport::read_file(out_path, r.out);
  testsupport::read_file(err_path, r.err);
  return r;
}

bool HeadlessRunsGames(std::string* why) {
  std::string dir = CopyDemoGame();
  // This trial run uses a throwaway copy; success needs exit 0 and a "frame 3 " line in the
  // output.
  RunResult r = Run(HeadlessProgram(), {"--frames", "3", "--hash"}, dir);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (r.status == 0 && r.out.find("frame 3 ") != std::string::npos) return true;
  if (why)
    *why = "varo-headless does not run the demo (exit " + std::to_string(r.status) +
           ", no frame hashes for --frames 3 --hash): " + r.err;
  return false;
}

uint32_t Shot::at(int x, int y) const {
  // 0xFFFFFFFF lies outside the 0xRRGGBB range; the bytes are stored B, G, R, so p[2] is red.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
  const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

RunResult PlayInput(const std::string& dir, const std::string& input, int frames, const std::vector<int>& shots,
                    const std::vector<std::string>& options, int guard_seconds, int64_t file_size_limit) {
  if (!testsupport::write_file(dir + "/input.txt", input)) return RunResult{};
  std::vector<std::string> args = {"--frames", std::to_string(frames), "--input", dir + "/input.txt"};
  args.insert(args.end(), options.begin(), options.end());
  // Frame f is written to shot-f.png, the same name that PlayedShot rebuilds.
  for (int f : shots) args.insert(args.end(), {"--shot", std::to_string(f) + ":" + dir + "/shot-" + std::to_string(f) + ".png"});
  return Run(HeadlessProgram(), args, dir, guard_seconds, file_size_limit);
}

Shot PlayedShot(const std::string& dir, int frame) { return LoadShot(dir + "/shot-" + std::to_string(frame) + ".png"); }

Shot LoadShot(const std::string& png_path) {
  // If reading or decoding fails, width stays 0 and ok() is false.
  Shot s;
  std::string bytes;
  DecodedImage img;
  if (testsupport::read_file(png_path, bytes) && decode_png(bytes.data(), bytes.size(), &img)) {
    s.width = img.width;
    s.height = img.height;
    s.bgra = std::move(img.bgra);
  }
  return s;
}

bool Near(uint32_t a, uint32_t b, int tol) {
  // Only the three low bytes are compared; for example, Near(0xF08040, 0xF17F40, 1) is true.
  for (int sh : {0, 8, 16}) {
    int d = static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF);
    if (d > tol || d < -tol) return false;
  }
  return true;
}

namespace {
// With a tolerance of 59, a channel 60 or more away stands out; a point outside the shot reads as
// 0xFFFFFFFF.
bool stands_out(const Shot& s, int x, int y, uint32_t fill) { return !Near(s.at(x, y), fill, 59); }
}  // namespace

int LabelPixels(const Shot& s, int x, int y, int w, int h, uint32_t fill) {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) n += stands_out(s, i, j, fill) ? 1 : 0;
  return n;
}

int LabelDifference(const Shot& a, int ax, int ay, uint32_t afill, const Shot& b, int bx, int by, uint32_t bfill, int w,
                    int h) {
  int n = 0;
  // The two rectangles are walked in step, each against its own fill, so labels at different
  // places and on different backgrounds can be compared.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) n += stands_out(a, ax + i, ay + j, afill) != stands_out(b, bx + i, by + j, bfill) ? 1 : 0;
  return n;
}

int CountLightPixels(const Shot& s, int x, int y, int w, int h, int min_level) {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) {
      uint32_t c = s.at(i, j);
      // Points outside the shot are skipped rather than counted as light.
      if (c == 0xFFFFFFFFu) continue;
      if (static_cast<int>((c >> 16) & 0xFF) >= min_level && static_cast<int>((c >> 8) & 0xFF) >= min_level &&
          static_cast<int>(c & 0xFF) >= min_level)
        ++n;
    }
  return n;
}

std::string Hex(uint32_t rgb) {
  char b[16];
  std::snprintf(b, sizeof b, "#%06x", rgb & 0xFFFFFF);
  return b;
}

std::map<int, std::string> FrameHashes(const std::string& out) {
  std::map<int, std::string> h;
  std::istringstream in(out);
  std::string word, hash;
  int frame = 0;
  // Words are read three at a time, and only triples that begin with "frame" are kept; reading
  // stops at the first triple whose second word is not a number.
  while (in >> word >> frame >> hash)
    if (word == "frame") h[frame] = hash;
  return h;
}

std::map<std::string, long> DumpedVars(const std::string& path) {
  std::map<std::string, long> vars;
  std::istringstream in(testsupport::read_or_empty(path));
  std::string name;
  long value = 0;
  while (in >> name >> value) vars[name] = value;
  return vars;
}

int Occurrences(const std::string& text, const std::string& piece) {
  int n = 0;
  // The search resumes after each match, so overlapping matches are not counted: "aa" occurs once
  // in "aaa".
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

std::vector<int16_t> Audio::window(double from_s, double to_s, int channel) const {
  const std::vector<int16_t>& x = channel == 1 ? right : left;
  // Seconds become sample indices by truncation; at a rate of 48000, 130.04 s is sample 6241920.
  size_t a = static_cast<size_t>(std::max(0.0, from_s) * rate), b = static_cast<size_t>(std::max(0.0, to_s) * rate);
  if (b > x.size()) b = x.size();
  // After clipping to the end of the recording, a window past that end comes out empty instead of
  // out of range.
  if (a > b) a = b;
  return std::vector<int16_t>(x.begin() + static_cast<long>(a), x.begin() + static_cast<long>(b));
}

bool LoadAudio(const std::string& wav_path, Audio& out) {
  std::string bytes;
  PcmSound pcm;
  if (!testsupport::read_file(wav_path, bytes) ||
      !decode_sound_file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pcm) || pcm.channels != 2)
    return false;
  out.rate = pcm.rate;
  out.left.clear();
  out.right.clear();
  // The decoded samples are interleaved left, right, so frame f holds indices 2f and 2f+1.
  for (int64_t f = 0; f < pcm.frames(); ++f) {
    out.left.push_back(pcm.samples[static_cast<size_t>(f) * 2]);
    out.right.push_back(pcm.samples[static_cast<size_t>(f) * 2 + 1]);
  }
  return true;
}

double ToneLevel(const std::vector<int16_t>& x, double hz, int rate) {
  if (x.empty() || rate <= 0) return 0;
  // Goertzel recurrence at hz: for N samples, the bin's magnitude is about N times A/2 for a sine
  // of amplitude A, so dividing by N gives A/2, e.g. 1000 for A = 2000.
  const double k = 2 * std::cos(2 * M_PI * hz / rate);
  double s1 = 0, s2 = 0;
  for (int16_t v : x) {
    const double s0 = v + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // max guards against a slightly negative rounding result before the square root.
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / static_cast<double>(x.size());
}

bool SceneRun::play(const std::string& scene, const std::string& input, int frames, const std::vector<int>& shots) {
  const std::string source = std::string(VARO_SOURCE_DIR) + "/demo/scripts/" + scene;
  // The script is dropped at frame 10, ahead of the caller's input lines.
  if (!testsupport::write_file(game.dir + "/input.txt", "10 drop " + source + "\n" + input)) return false;
  std::vector<std::string> args = {"--frames", std::to_string(frames), "--input", game.dir + "/input.txt",
                                   "--dump-vars", game.dir + "/vars.txt", "--audio", audio_path()};
  for (int f : shots) args.insert(args.end(), {"--shot", std::to_string(f) + ":" + shot_path(f)});
  RunResult r = Run(HeadlessProgram(), args, game.dir);
  // Failures are reported through EXPECT, so the calling test carries on; vars is filled only on
  // exit 0 with a readable dump.
  EXPECT_FALSE(r.killed);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 && testsupport::read_file(game.dir + "/vars.txt", vars);
}

}  // namespace demotest
