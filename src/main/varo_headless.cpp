// varo-headless: the engine in the headless host, driven by options, for tests, the demo's
// checks and anyone who wants to see what a game does without a display. It runs the game in
// the current folder exactly as varo does.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/game_files.h"
#include "core/mode_cells.h"
#include "engine/frame_loop.h"
#include "engine/headless_vars.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"
#include "platform/sound.h"

namespace {

struct Shot {
  int frame;
  std::string path;   // as given
  std::string place;  // where it is written: the path from the folder the run started in
  bool taken = false;  // the frame came (written or not)
  bool failed = false;  // the picture could not be written
};

bool g_hash = false;
std::vector<Shot> g_shots;

// Says that a file of the run could not be written, with the system's reason when there is one.
void say_cannot_write(const std::string& path, const std::string& reason) {
  if (!reason.empty())
    std::fprintf(stderr, "varo-headless: cannot write %s: %s\n", path.c_str(), reason.c_str());
  else
    std::fprintf(stderr, "varo-headless: cannot write %s\n", path.c_str());
}
void say_cannot_write(const std::string& path, int error) {
  say_cannot_write(path, error != 0 ? std::string(std::strerror(error)) : std::string());
}

void on_present(int frames) {
  if (g_hash) std::printf("frame %d %016" PRIx64 "\n", frames, headless_back_buffer_hash());
  for (auto& s : g_shots) {
    if (s.frame != frames || s.taken) continue;
    s.taken = true;
    errno = 0;
    if (headless_save_png(s.place, 1) != 0) {
      s.failed = true;
      say_cannot_write(s.path, errno);
    }
  }
}

// 1 when a shot could not be written or its frame never came (the run ended before it); each
// shot not taken is named.
int check_shots() {
  int status = 0;
  const int presented = headless_frames_presented();
  for (const auto& s : g_shots) {
    if (s.failed) status = 1;
    if (s.taken) continue;
    std::fprintf(stderr, "varo-headless: shot %d:%s not taken: the run ended after %d frames\n", s.frame,
                 s.path.c_str(), presented);
    status = 1;
  }
  return status;
}

// Every error the engine reports and every file it looked for and did not find.
void echo_error(const std::string& sjis_line) {
  std::fprintf(stderr, "varo-headless: %s\n", sjis_to_utf8(sjis_line).c_str());
}

void print_usage(FILE* to) {
  std::fprintf(to,
               "usage: varo-headless [--frames N] [--input FILE] [--shot N:FILE.png]... [--hash]\n"
               "                     [--dump-vars FILE] [--refresh HZ] [--display WxH]\n"
               "                     [--date \"YYYY-MM-DD HH:MM:SS\"] [--settings FILE] [--audio FILE.wav]\n"
               "Runs the game in the current folder without a display and prints on standard error every\n"
               "error the engine reports and every file the game asked for and does not have.\n"
               "  --frames N          close the window after N presented frames (else the game runs until it ends)\n"
               "  --input FILE        scripted input (below)\n"
               "  --shot N:FILE.png   write frame N (from 1) as a picture (repeatable); a shot not written\n"
               "                      or whose frame never came ends the run with status 1\n"
               "  --hash              print \"frame N HASH\" for every presented frame\n"
               "  --dump-vars FILE    write the variables at the end\n"
               "  --refresh HZ        the display's refresh rate (60)\n"
               "  --display WxH       the desktop's size (1920x1080)\n"
               "  --date DATE         the clock's start, \"YYYY-MM-DD HH:MM:SS\" (2026-01-01 00:00:00)\n"
               "  --settings FILE     the per-user settings file (a fresh temporary one); one that is there\n"
               "                      and does not read as a settings file is refused before the run\n"
               "                      (status 1, left as it is), one the engine cannot write ends the run\n"
               "                      with status 1\n"
               "  --audio FILE.wav    write what a player would hear\n"
               "  --help              this text\n"
               "A FILE is taken from the folder the run starts in. An output that is a file of the game (an\n"
               "archive, _CONFIG.VRO, _FONTSET.VRO, a file of save/, a log), the --input file or another\n"
               "output, or that would be in save/, is refused before the run: status 1, nothing written.\n"
               "The input FILE holds one event a line, FRAME EVENT ARGS, applied once FRAME frames were\n"
               "shown (lines starting with # are skipped):\n"
               "%s",
               headless_input_events_usage().c_str());
}

// A file the run writes, as given, and what it is to the run.
struct Output {
  std::string path;
  std::string role;
};

// The outputs that would write over a file the run reads or the game's own, or that name one file
// twice, each said ("varo-headless: ...: nothing written"); true when there is one. The game's
// files are those of the folder the engine plays (DORクヤ where it is there), compared by device and
// inode (links too), and the places where the engine writes whether its file is there yet or not
// (the save folder, the glyph file, the logs). A FIFO or a device is written in place and may take
// more than one output.
bool refuse_outputs(const std::vector<Output>& outputs, const std::string& input_file) {
  const std::string game = game_folder_os_path();
  std::vector<RoleFile> read = ListGameFiles(game);
  if (!input_file.empty()) read.push_back({input_file, "the --input file"});
  bool refused = false;
  for (size_t i = 0; i < outputs.size(); ++i) {
    const Output& o = outputs[i];
    std::string problem = SameFileAs(o.path, read, o.role);
    if (problem.empty()) problem = WhereTheEngineWrites(o.path, game, o.role);
    const bool in_place = os_path_kind(o.path) == 3;
    for (size_t j = 0; problem.empty() && !in_place && j < i; ++j) {
      const Output& earlier = outputs[j];
      if (!same_os_file(o.path, earlier.path) && os_write_place(o.path) != os_write_place(earlier.path)) continue;
      problem = o.path == earlier.path ? o.path + " is both " + earlier.role + " and " + o.role
                                       : o.path + ", " + o.role + ", is the same file as " + earlier.path + ", " +
                                             earlier.role;
    }
    if (problem.empty()) continue;
    std::fprintf(stderr, "varo-headless: %s: nothing written\n", problem.c_str());
    refused = true;
  }
  return refused;
}

// An output's path from the folder the run started in: the engine may enter the game's folder.
std::string from_start(const std::string& start, const std::string& path) {
  if (path.empty() || path[0] == '/' || start.empty()) return path;
  return start.back() == '/' ? start + path : start + "/" + path;
}

std::string current_folder() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

int usage(const char* message) {
  std::fprintf(stderr, "varo-headless: %s\n", message);
  print_usage(stderr);
  return 2;
}

std::string g_input_file;

// A scripted event that did nothing of what the input asked.
void echo_input_report(const std::string& utf8_text) {
  std::fprintf(stderr, "varo-headless: %s: %s\n", g_input_file.c_str(), utf8_text.c_str());
}

bool parse_int(const char* s, long lo, long hi, long& v) {
  char* end = nullptr;
  v = std::strtol(s, &end, 10);
  return end && end != s && *end == '\0' && v >= lo && v <= hi;
}

std::string make_temp_folder() {
  const char* base = std::getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/varo-headless-XXXXXX";
  char* made = mkdtemp(t.data());
  return made ? std::string(made) : std::string();
}

// Removes the run's private folder (settings and lock files) at exit.
void remove_temp_folder(const std::string& dir) {
  if (dir.empty()) return;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  long frames = 0, refresh = 60, width = 1920, height = 1080;
  int year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::string input_file, dump_file, settings_file, audio_file;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--help" || a == "-h") {
      print_usage(stdout);
      return 0;
    } else if (a == "--hash") {
      g_hash = true;
    } else if (a == "--frames") {
      const char* v = value();
      if (!v || !parse_int(v, 1, 100000000, frames)) return usage("--frames takes a positive number");
    } else if (a == "--input") {
      const char* v = value();
      if (!v) return usage("--input takes a file");
      input_file = v;
    } else if (a == "--shot") {
      const char* v = value();
      const char* colon = v ? std::strchr(v, ':') : nullptr;
      long n = 0;
      if (!colon || !parse_int(std::string(v, colon).c_str(), 1, 100000000, n) || !colon[1])
        return usage("--shot takes N:FILE.png (frames count from 1)");
      g_shots.push_back({static_cast<int>(n), colon + 1, std::string()});
    } else if (a == "--dump-vars") {
      const char* v = value();
      if (!v) return usage("--dump-vars takes a file");
      dump_file = v;
    } else if (a == "--refresh") {
      const char* v = value();
      if (!v || !parse_int(v, 1, 1000, refresh)) return usage("--refresh takes a rate in Hz (1..1000)");
    } else if (a == "--display") {
      const char* v = value();
      if (!v || std::sscanf(v, "%ldx%ld", &width, &height) != 2 || width < 1 || height < 1 || width > 16384 ||
          height > 16384)
        return usage("--display takes WxH");
    } else if (a == "--date") {
      const char* v = value();
      char tail = 0;
      if (!v || std::sscanf(v, "%d-%d-%d %d:%d:%d%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6 ||
          month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
          second < 0 || second > 59)
        return usage("--date takes \"YYYY-MM-DD HH:MM:SS\"");
    } else if (a == "--audio") {
      const char* v = value();
      if (!v) return usage("--audio takes a file");
      audio_file = v;
    } else if (a == "--settings") {
      const char* v = value();
      if (!v) return usage("--settings takes a file");
      settings_file = v;
    } else {
      return usage(("unknown option '" + a + "'").c_str());
    }
  }

  // Nothing is written, nor played, when an output would write over what the run reads.
  std::vector<Output> outputs;
  for (const Shot& shot : g_shots)
    outputs.push_back({shot.path, "the --shot file of frame " + std::to_string(shot.frame)});
  if (!dump_file.empty()) outputs.push_back({dump_file, "the --dump-vars file"});
  if (!audio_file.empty()) outputs.push_back({audio_file, "the --audio file"});
  if (!settings_file.empty()) outputs.push_back({settings_file, "the --settings file"});
  if (refuse_outputs(outputs, input_file)) return 1;
  // A --settings file is read and rewritten by the engine: one that is there and does not read
  // whole as a settings file (another file named by mistake) is left as it is.
  if (!settings_file.empty()) {
    if (const std::string why = settings_file_refusal(settings_file); !why.empty()) {
      std::fprintf(stderr, "varo-headless: the --settings file %s cannot be used (%s): nothing written\n",
                   settings_file.c_str(), why.c_str());
      return 1;
    }
  }
  const std::string start = current_folder();
  for (Shot& shot : g_shots) shot.place = from_start(start, shot.path);

  kit_select_host(KitHost::headless);
  HeadlessDisplay display;
  display.desktop_width = static_cast<int>(width);
  display.desktop_height = static_cast<int>(height);
  display.work_width = static_cast<int>(width);
  display.work_height = static_cast<int>(height > 80 ? height - 40 : height);
  display.refresh = static_cast<int>(refresh);
  headless_set_display(display);
  headless_set_start_date(year, month, day, hour, minute, second);

  if (!input_file.empty()) {
    // A folder opens, and reads as no line.
    if (os_path_kind(input_file) == 2) return usage(("cannot read " + input_file + ": it is a folder").c_str());
    std::ifstream f(input_file);
    if (!f) return usage(("cannot read " + input_file).c_str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    std::string error;
    int bad = headless_set_script_input(lines, &error);
    if (bad != 0) {
      std::fprintf(stderr, "varo-headless: %s: %s\n", input_file.c_str(), error.c_str());
      return 2;
    }
    g_input_file = input_file;
    headless_set_input_report(echo_input_report);
  }
  if (frames > 0) headless_close_after_frames(static_cast<int>(frames));
  headless_set_present_callback(on_present);
  // Scripted positions are game-area pixels: in a letterboxed display mode they move with the game.
  headless_set_game_origin_source([](int* x, int* y) {
    *x = ScreenOffsetX;
    *y = ScreenOffsetY;
  });

  // A run never touches the player's settings, nor the lock of a real copy of the engine.
  // Without that folder the run would share the lock and a settings file with other runs.
  std::string temp = make_temp_folder();
  if (temp.empty()) {
    std::fprintf(stderr, "varo-headless: cannot make a temporary folder: %s\n", std::strerror(errno));
    return 1;
  }
  set_instance_lock_folder(temp);
  settings_set_file(!settings_file.empty() ? from_start(start, settings_file) : temp + "/registry.ini");

  // Everything the null sink mixes, in step with the fake clock, is what a player would hear.
  if (!audio_file.empty()) headless_capture_audio(true);
  SetErrorEcho(echo_error);
  int status = EngineMain();
  // A run that played (status 0) but missed a shot fails; a folder that is no game says so already.
  if (status == 0 && check_shots() != 0) status = 1;
  errno = 0;
  if (!audio_file.empty() && headless_write_audio_wav(from_start(start, audio_file)) != 0) {
    say_cannot_write(audio_file, errno);
    status = 1;
  }
  errno = 0;
  if (!dump_file.empty() && WriteVariableDump(from_start(start, dump_file)) != 0) {
    say_cannot_write(dump_file, errno);
    status = 1;
  }
  // The engine writes the settings as it goes (the font at every start); a write that failed
  // is said once, with the reason of the first.
  std::string settings_reason;
  if (!settings_file.empty() && settings_write_failed(&settings_reason)) {
    say_cannot_write(settings_file, settings_reason);
    status = 1;
  }
  remove_temp_folder(temp);
  std::fflush(stdout);
  return status;
}
