// Saves survive a crash at any moment: varo-headless runs a game that quick-saves every third
// frame (ten slots rotating on the quick-save page, the system file with each save) and is
// killed with SIGKILL at random moments while it saves. After every kill each slot file there is
// whole (its size, its blocks, its engine state), the slots still run from newest to oldest, the
// system file passes its checksum, and the temporary files that the kill before left have gone
// with the next start. The runs' saves reach the disk (each run that saved counts itself in the
// system file), and after the kills the game starts, leaves no temporary file and loads its
// newest slot. What the killed engines leave outside the save folder stays in the test's folders.
//
// SAVE_KILL_COUNT sets the number of kills: 200 by default, 60 in the sanitizer build (where every
// boot takes three times as long; that pass looks for memory faults), tests/long/save-kill.sh N.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config_writer.h"
#include "core/save_format.h"
#include "script/script_fixtures.h"
#include "support/test_support.h"

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

// The names of the temporary files in a save folder.
std::vector<std::string> temporary_files(const std::string& save_dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(save_dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) names.push_back(name);
  }
  return names;
}

// The engine's private folder (its lock and settings files), which a kill leaves behind, goes
// into the game folder, removed with it: the kills leave nothing in the system's temporary folder.
pid_t start_engine(const std::string& dir) {
  const std::string engine_temp = dir + "/.engine-temp";
  std::error_code ec;
  std::filesystem::create_directories(engine_temp, ec);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || setenv("TMPDIR", engine_temp.c_str(), 1) != 0) _exit(127);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    execl(kHeadless.c_str(), kHeadless.c_str(), "--frames", "100000000", "--input", "keys.txt", "--settings",
          "registry.ini", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// (run, counter) of a slot: V2 is the run number the game keeps in G10, V1 counts frames.
struct Stamp {
  int run = 0, counter = 0;
  bool operator<(const Stamp& o) const { return run != o.run ? run < o.run : counter < o.counter; }
};

}  // namespace

TEST(SaveKill, SavesSurviveKillsAtRandomMoments) {
#if defined(__SANITIZE_ADDRESS__)
  int kills = 60;
#else
  int kills = 200;
#endif
  if (const char* n = std::getenv("SAVE_KILL_COUNT")) kills = std::max(1, std::atoi(n));
  const std::string dir = scriptfix::temp_dir("savekill");
  std::string config, error;
  // Thumbnails of 160 x 120 (176818-byte slots); the quick-save page is page 1 (slots 1..10).
  ASSERT_TRUE(vtool::BuildConfigFile("GameName = kill\nWindowTitle = kill\n@1504:i16 = 160\n@1506:i16 = 120\n"
                                     "@1532:u8 = 1\n",
                                     config, error))
      << error;
  ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", config));
  // G10 counts the runs that saved (it starts at its default, 255). B20100, kept in the system
  // file, names a slot to load at the start (0 during the kills).
  std::string script = "@TITLEMODE 0\n@SAVECTRL 0\n!G10=G10+1\n!V2=G10\n";
  for (int slot = 1; slot <= 10; ++slot)
    script += "@IF B20100=" + std::to_string(slot) + "\n{\n@LOAD " + std::to_string(slot) + "\n}\n";
  script += ":L\n!V1=V1+1\n@VSYNC\n@GO L\n";
  ASSERT_TRUE(testsupport::write_file(dir + "/_start.S", script));
  ASSERT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr.vro _start.S"), 0);
  std::string keys;
  for (int f = 4; f < 200000; f += 3) keys += std::to_string(f) + " press S\n";
  ASSERT_TRUE(testsupport::write_file(dir + "/keys.txt", keys));

  // The first run builds the glyph atlas and makes the first saves.
  {
    pid_t pid = start_engine(dir);
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 6000 && !std::filesystem::exists(dir + "/save/save02.sav"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  ASSERT_TRUE(std::filesystem::exists(dir + "/save/save02.sav")) << "the game never saved";
  // The run number of the first saves: every later run that saves counts on from there.
  int first_run = 0;
  {
    std::string bytes;
    auto vars = std::make_unique<SlotVariables>();
    SlotHeaderRecord header;
    ASSERT_TRUE(testsupport::read_file(dir + "/save/save02.sav", bytes));
    ASSERT_EQ(ParseSlotFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 160, 120, header,
                            vars->view(), 300),
              SlotReadOk);
    first_run = vars->var_v[2];
  }
  // Workers on copies of the game folder, each killing its own engine.
  constexpr int kWorkers = 4;
  std::vector<std::string> dirs(kWorkers, dir);
  for (int w = 1; w < kWorkers; ++w) {
    dirs[w] = scriptfix::temp_dir("savekill");
    std::error_code ec;
    std::filesystem::copy(dir, dirs[w], std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  std::vector<std::string> failures(kWorkers);
  std::vector<int> slots_checked(kWorkers, 0);
  std::vector<int> saving_runs(kWorkers, 0);
  std::vector<int> temporaries_left(kWorkers, 0);
  // The runs that saved up to the last kill after which the newest slot was the run's own: the
  // newest slot at the end counts exactly these (a run killed between its system file and its slot
  // counts in the system file only, however many such runs come in a row).
  std::vector<int> runs_at_last_slot(kWorkers, 0);
  auto worker = [&](int w) {
    std::mt19937 rng(12345 + w);
    std::uniform_int_distribution<int64_t> delay_us(0, 60000);
    const std::string system_path = dirs[w] + "/save/save00.sav";
    auto vars = std::make_unique<SlotVariables>();
    const int my_kills = kills / kWorkers + (w < kills % kWorkers ? 1 : 0);
    std::vector<std::string> left_before;  // temporary files of the kill before
    for (int k = 0; k < my_kills; ++k) {
      const std::string at = "worker " + std::to_string(w) + ", kill " + std::to_string(k);
      pid_t pid = start_engine(dirs[w]);
      if (pid <= 0) {
        failures[w] = at + ": no engine started";
        return;
      }
      // The run boots (its time varies with the machine's load) and starts saving: from its
      // first save on, the kill falls at a random moment of the next 60 ms, while it writes and
      // renames its files every few milliseconds.
      const auto before = std::filesystem::last_write_time(system_path);
      std::error_code ec;
      for (int i = 0; i < 30000 && std::filesystem::last_write_time(system_path, ec) == before; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      if (std::filesystem::last_write_time(system_path, ec) != before) ++saving_runs[w];
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
      kill(pid, SIGKILL);
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFSIGNALED(status)) {
        failures[w] = at + ": the engine ended before the kill";
        return;
      }
      // The run started (it saved): the temporary files of the kill before are gone.
      std::vector<std::string> left = temporary_files(dirs[w] + "/save");
      for (const std::string& name : left_before)
        if (std::find(left.begin(), left.end(), name) != left.end()) {
          failures[w] = at + ": " + name + " was left by the kill before and is still there";
          return;
        }
      temporaries_left[w] += static_cast<int>(left.size());
      left_before = std::move(left);
      // Every slot file there is whole; newer saves sit in lower slots.
      Stamp above{1 << 30, 0};
      int newest_run = -1;  // the run of the newest slot there
      for (int slot = 1; slot <= 10; ++slot) {
        std::string bytes;
        if (!testsupport::read_file(dirs[w] + "/save/" + SlotFileName(slot), bytes)) continue;
        ++slots_checked[w];
        SlotHeaderRecord header;
        const std::string where = at + ", slot " + std::to_string(slot) + ": ";
        if (ParseSlotFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 160, 120, header, vars->view(),
                          300) != SlotReadOk) {
          failures[w] = where + std::to_string(bytes.size()) + " bytes";
          return;
        }
        if (header.fixed[SsScriptName] != "_START" || vars->sys_var[1] != 1) {
          failures[w] = where + "not a save of the game in play";
          return;
        }
        const Stamp stamp{vars->var_v[2], vars->var_v[1]};
        if (!(stamp < above)) {
          failures[w] = where + "run " + std::to_string(stamp.run) + " frame " + std::to_string(stamp.counter) +
                        " is not older than the slot above it";
          return;
        }
        if (newest_run < 0) newest_run = stamp.run;
        above = stamp;
      }
      std::string system;
      uint32_t stored = 0;
      if (!testsupport::read_file(dirs[w] + "/save/save00.sav", system) || system.size() != size_t(kSystemFileSize) ||
          (std::memcpy(&stored, system.data() + kSysOffCrc, 4), stored) !=
              SystemFileChecksum(reinterpret_cast<const uint8_t*>(system.data()))) {
        failures[w] = at + ": the system file is not whole";
        return;
      }
      // The system file counts every run that saved (G10), whatever moment the kill chose.
      int32_t g10 = 0;
      std::memcpy(&g10, system.data() + kSysOffVarG + 10 * 4, 4);
      if (g10 - first_run != saving_runs[w]) {
        failures[w] = at + ": the system file counts " + std::to_string(g10 - first_run) + " runs that saved, not " +
                      std::to_string(saving_runs[w]);
        return;
      }
      if (newest_run == g10) runs_at_last_slot[w] = saving_runs[w];
    }
  };
  std::vector<std::thread> threads;
  for (int w = 0; w < kWorkers; ++w) threads.emplace_back(worker, w);
  for (auto& t : threads) t.join();
  int slots_seen = 0, saved = 0, temporaries = 0;
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(failures[w], "");
    slots_seen += slots_checked[w];
    saved += saving_runs[w];
    temporaries += temporaries_left[w];
  }
  EXPECT_GE(saved, kills * 9 / 10) << "the kills should fall while the game saves";
  EXPECT_GT(slots_seen, kills);

  // After the kills, in each folder: the runs' saves reached the disk (the newest slot is from a
  // run that counts every run that saved since the first saves; a run killed between its system
  // file and its slot counts without a slot of its own), and the game starts, removes what the
  // last kill left and loads its newest slot.
  int newest_run_total = 0;
  for (int w = 0; w < kWorkers; ++w) {
    SCOPED_TRACE("worker " + std::to_string(w));
    const std::string save_dir = dirs[w] + "/save";
    std::string newest;
    int newest_slot = 0;
    for (int slot = 1; slot <= 10 && newest.empty(); ++slot)
      if (testsupport::read_file(save_dir + "/" + SlotFileName(slot), newest)) newest_slot = slot;
    auto vars = std::make_unique<SlotVariables>();
    SlotHeaderRecord header;
    ASSERT_EQ(ParseSlotFile(reinterpret_cast<const uint8_t*>(newest.data()), newest.size(), 160, 120, header,
                            vars->view(), 300),
              SlotReadOk);
    const int runs_counted = vars->var_v[2] - first_run;
    EXPECT_EQ(runs_counted, runs_at_last_slot[w]) << "runs that saved are missing from the files";
    newest_run_total += runs_counted;
    const int saved_run = vars->var_v[2], saved_frame = vars->var_v[1];
    // B20100 := the newest slot, in the system file (outside its checksum).
    std::string system;
    ASSERT_TRUE(testsupport::read_file(save_dir + "/save00.sav", system));
    ASSERT_EQ(system.size(), static_cast<size_t>(kSystemFileSize));
    system[kSysOffVarB + 100] = static_cast<char>(newest_slot);
    ASSERT_TRUE(testsupport::write_file(save_dir + "/save00.sav", system));
    ASSERT_TRUE(testsupport::write_file(dirs[w] + "/none.txt", ""));
    ASSERT_EQ(testsupport::shell_in(dirs[w], "'" + kHeadless + "' --frames 30 --input none.txt --settings registry.ini "
                                 "--dump-vars vars.txt"),
              0);
    EXPECT_EQ(temporary_files(save_dir), std::vector<std::string>());
    std::string dump;
    ASSERT_TRUE(testsupport::read_file(dirs[w] + "/vars.txt", dump));
    std::map<std::string, long> values;
    std::istringstream in(dump);
    std::string name;
    long value = 0;
    while (in >> name >> value) values[name] = value;
    EXPECT_EQ(values["V2"], saved_run) << "the newest slot (" << newest_slot << ") was not loaded\n" << dump;
    EXPECT_GE(values["V1"], saved_frame);
    EXPECT_LT(values["V1"], saved_frame + 30);
  }
  EXPECT_GE(newest_run_total, kills * 9 / 10 - kWorkers) << "too few runs reached a save";
  std::printf("%d kills, %d of them while saving, %d runs counted in the saves, %d slot files checked, "
              "%d temporary files left by kills and removed by the next start\n",
              kills, saved, newest_run_total, slots_seen, temporaries);
}
