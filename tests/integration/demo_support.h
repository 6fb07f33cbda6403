#pragma once
// Helpers of the end-to-end checks: the demo game folder, running the engine's programs on a
// copy of it, reading their screenshots and probing pixels.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace demotest {

// build/demo/game, made by the demo_game target.
std::string DemoGameDir();
// The programs of the build.
std::string HeadlessProgram();
std::string WindowProgram();
// The scripted clicks of the demo (demo/headless-input.txt).
std::string DemoInputFile();

// A fresh copy of the game folder's own files (no save folder, no logs), for one run.
std::string CopyDemoGame();

// A copy of the game folder for one test. The engine writes its 30 MB glyph atlas, saves and
// logs into it; the folder is removed at the end unless the test failed (then it is kept for
// its screenshots).
struct GameCopy {
  std::string dir = CopyDemoGame();
  GameCopy() = default;
  GameCopy(const GameCopy&) = delete;
  GameCopy& operator=(const GameCopy&) = delete;
  ~GameCopy();
};

struct RunResult {
  int status = -1;     // exit status, or -1 when the program did not end normally
  bool killed = false;  // ended by the guard because it ran far too long
  std::string out, err;
};
// Runs program with args in folder cwd. The guard kills it after guard_seconds so that a hung
// engine fails the test instead of blocking CTest. A file_size_limit of 0 or more is the most a
// file the program writes may hold (RLIMIT_FSIZE of the program alone, SIGXFSZ ignored: a write
// past it fails with EFBIG, as on a disk without room); its standard output and error go to
// files under the same limit.
// With obey_permissions the program obeys the folders' permissions also when it runs as root (see
// ObeyFolderPermissions): a folder without write permission is one it cannot write into.
RunResult Run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
              int guard_seconds = 300, int64_t file_size_limit = -1, bool obey_permissions = false);

// Plays the game in folder dir in varo-headless for frames frames with the scripted input (written
// to dir/input.txt), frame f of shots written as dir/shot-f.png (see PlayedShot), and more options
// of varo-headless; guard_seconds and file_size_limit as for Run.
RunResult PlayInput(const std::string& dir, const std::string& input, int frames, const std::vector<int>& shots,
                    const std::vector<std::string>& options = {}, int guard_seconds = 300,
                    int64_t file_size_limit = -1);
// Gives up, for this process and every program it runs, the right to write into a folder whatever
// its permissions (root's CAP_DAC_OVERRIDE), so that a folder made read-only (chmod 0555) refuses
// new files, renames and deletes as it does for any user. True when the process holds that right
// no more.
bool ObeyFolderPermissions();

// True when varo-headless runs a game and prints frame hashes; otherwise why not.
bool HeadlessRunsGames(std::string* why);

// A screenshot: B, G, R, A bytes, rows top-down.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
  bool ok() const { return width > 0; }
  // Colour at x, y as 0xRRGGBB.
  uint32_t at(int x, int y) const;
};
Shot LoadShot(const std::string& png_path);
// The shot of frame f that PlayInput wrote in dir.
Shot PlayedShot(const std::string& dir, int frame);

// |a - b| per channel at most tol.
bool Near(uint32_t a, uint32_t b, int tol);
// Number of pixels in the rectangle whose three channels are all at least min_level (light,
// text-coloured pixels on the dark window).
int CountLightPixels(const Shot& s, int x, int y, int w, int h, int min_level);
// A label drawn into a block of one colour: the pixels of the rectangle that stand out from the
// fill (some channel 60 or more away), and the number of places where two such rectangles (of
// the same size) differ in that, which tells two labels apart.
int LabelPixels(const Shot& s, int x, int y, int w, int h, uint32_t fill);
int LabelDifference(const Shot& a, int ax, int ay, uint32_t afill, const Shot& b, int bx, int by, uint32_t bfill, int w,
                    int h);
// Renders 0xRRGGBB as "#rrggbb".
std::string Hex(uint32_t rgb);

// The frame hashes that --hash printed ("frame N HASH" lines), by frame.
std::map<int, std::string> FrameHashes(const std::string& out);
// What --dump-vars wrote ("V41 2" lines), by name; empty when the file cannot be read.
std::map<std::string, long> DumpedVars(const std::string& path);
// How many times piece stands in text, one after the other.
int Occurrences(const std::string& text, const std::string& piece);

// What --audio wrote: the left channel of the WAV file and its rate.
struct Audio {
  int rate = 0;
  std::vector<int16_t> left, right;
  // The samples of one channel (0 left, 1 right) from from_s to to_s seconds (clipped to the
  // recording).
  std::vector<int16_t> window(double from_s, double to_s, int channel = 0) const;
};
// false when the file cannot be read or is not a two-channel WAV.
bool LoadAudio(const std::string& wav_path, Audio& out);
// Amplitude of one frequency in a window (Goertzel), in sample units / 2.
double ToneLevel(const std::vector<int16_t>& x, double hz, int rate);

// One headless run of a demo scene started by dropping its script (demo/scripts/scene) on the
// window at frame 10, with the input lines after it, its shots and its variable dump.
struct SceneRun {
  GameCopy game;
  std::string vars;
  // false when the engine did not run (the failure is reported).
  bool play(const std::string& scene, const std::string& input, int frames, const std::vector<int>& shots);
  std::string shot_path(int f) const { return game.dir + "/shot-" + std::to_string(f) + ".png"; }
  // What the run played (--audio).
  std::string audio_path() const { return game.dir + "/audio.wav"; }
  Shot shot(int f) const { return LoadShot(shot_path(f)); }
  // The variable dump holds this line.
  bool has(const std::string& line) const { return vars.find(line + "\n") != std::string::npos; }
};

}  // namespace demotest
