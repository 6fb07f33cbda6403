// Boot of the demo game (build/demo/game) in the headless host: the time from the engine's start
// to its first presented frame, with the glyph atlas file already written by an earlier run.
// Every iteration is a fresh process (fork), so nothing the engine or its libraries keep in
// memory from an earlier boot makes a later one faster; the time is taken inside the child, from
// just before EngineMain to the return of the first present. Run with
//   varo_bench --benchmark_filter=BootToFirstFrame
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/frame_loop.h"
#include "platform/instance_lock.h"
#include "platform/kit.h"
#include "platform/settings_store.h"

namespace {

namespace fs = std::filesystem;

std::chrono::steady_clock::time_point g_first_present;

void on_present(int frames) {
  if (frames == 1) g_first_present = std::chrono::steady_clock::now();
}

// In a child process: boots the game in the current folder, presents one frame, ends. Writes the
// nanoseconds from the start to the first present to the pipe. Never returns.
[[noreturn]] void boot_child(int pipe_fd, const std::string& private_dir) {
  kit_select_host(KitHost::headless);
  headless_set_display(HeadlessDisplay{});
  headless_close_after_frames(1);
  headless_set_present_callback(on_present);
  set_instance_lock_folder(private_dir);
  settings_set_file(private_dir + "/registry.ini");
  const auto start = std::chrono::steady_clock::now();
  EngineMain();
  int64_t ns = -1;
  if (g_first_present > start)
    ns = std::chrono::duration_cast<std::chrono::nanoseconds>(g_first_present - start).count();
  const ssize_t written = write(pipe_fd, &ns, sizeof ns);
  _exit(written == static_cast<ssize_t>(sizeof ns) ? 0 : 1);
}

// One boot in a child process; the nanoseconds to the first present, or -1.
int64_t boot_once(const std::string& private_dir) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    close(fds[0]);
    boot_child(fds[1], private_dir);
  }
  close(fds[1]);
  int64_t ns = -1;
  if (read(fds[0], &ns, sizeof ns) != static_cast<ssize_t>(sizeof ns)) ns = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ns : -1;
}

void BM_BootToFirstFrame(benchmark::State& state) {
  const fs::path demo = fs::path(VARO_BINARY_DIR) / "demo" / "game";
  if (!fs::exists(demo / "_CONFIG.VRO")) {
    state.SkipWithError("the demo game is not built (cmake --build build --target demo_game)");
    return;
  }
  // A copy of the game's own files, so that the atlas file and saves stay out of the build.
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/varo-bench-boot-XXXXXX";
  if (!mkdtemp(base.data())) {
    state.SkipWithError("cannot make a temporary folder");
    return;
  }
  const fs::path root(base);
  const fs::path game = root / "game";
  std::error_code ec;
  fs::create_directories(game, ec);
  for (const char* name : {"_CONFIG.VRO", "vr_scr.vro", "vr_gra.vro", "vr_pg.vro", "vr_jpg.vro"})
    fs::copy_file(demo / name, game / name, ec);
  const fs::path old_cwd = fs::current_path(ec);
  fs::current_path(game, ec);
  // The first run writes the glyph atlas file that every later start loads.
  if (ec || boot_once(root.string()) < 0 || !fs::exists(game / "_FONTSET.VRO")) {
    state.SkipWithError("the demo did not boot");
  } else {
    for (auto _ : state) {
      const int64_t ns = boot_once(root.string());
      if (ns < 0) {
        state.SkipWithError("the demo did not boot");
        break;
      }
      state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
  }
  fs::current_path(old_cwd, ec);
  fs::remove_all(root, ec);
}
BENCHMARK(BM_BootToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
