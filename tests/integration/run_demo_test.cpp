// ./run-demo as an author runs it, in a copy of the script with cmake and the package installer
// replaced by recorders: what it configures and builds, and what it says when the headless run
// writes no screenshots.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct DemoRun {
  int status = -1;
  std::string out, err, cmake_calls;
};

bool write_script(const std::string& path, const std::string& text) {
  return testsupport::write_file(path, text) && chmod(path.c_str(), 0755) == 0;
}

// A folder holding run-demo, a package installer that installs nothing, and a cmake that records
// its arguments; build_exit is the status of "cmake --build".
std::string make_root(int build_exit) {
  const std::string root = testsupport::make_temp_dir("rundemo");
  fs::create_directories(root + "/scripts");
  fs::create_directories(root + "/bin");
  fs::copy_file(std::string(VARO_SOURCE_DIR) + "/run-demo", root + "/run-demo");
  EXPECT_TRUE(write_script(root + "/scripts/install-packages", "#!/bin/sh\nexit 0\n"));
  EXPECT_TRUE(write_script(root + "/bin/cmake", "#!/bin/sh\necho \"$*\" >> '" + root +
                                                   "/cmake-calls'\n"
                                                   "case \"$1\" in --build) exit " +
                                                   std::to_string(build_exit) + ";; esac\nexit 0\n"));
  return root;
}

DemoRun run_demo(const std::string& root, const std::string& env) {
  const std::string cmd = "cd '" + root + "' && env -u DISPLAY -u WAYLAND_DISPLAY PATH='" + root + "/bin:" +
                          std::getenv("PATH") + "' " + env + " ./run-demo >out.txt 2>err.txt";
  const int rc = std::system(cmd.c_str());
  DemoRun r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  testsupport::read_file(root + "/out.txt", r.out);
  testsupport::read_file(root + "/err.txt", r.err);
  testsupport::read_file(root + "/cmake-calls", r.cmake_calls);
  return r;
}

}  // namespace

TEST(RunDemo, BuildsOnlyTheEngineTheToolsAndTheDemoGameWithJobs) {
  const std::string root = make_root(7);
  DemoRun r = run_demo(root, "JOBS=3");
  EXPECT_EQ(r.status, 7) << r.err;  // the recorder's build status stops the script
  EXPECT_EQ(r.cmake_calls,
            "-S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo\n"
            "--build build -j3 --target varo varo-headless varo-tool demo_game\n");
}

TEST(RunDemo, AHeadlessRunWithoutScreenshotsFails) {
  const std::string root = make_root(0);
  fs::create_directories(root + "/build/demo/game");
  fs::create_directories(root + "/build/src");
  ASSERT_TRUE(write_script(root + "/build/src/varo-headless", "#!/bin/sh\necho 'varo-headless: broken' >&2\nexit 1\n"));
  DemoRun r = run_demo(root, "DEMO_FRAMES=200");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("varo-headless: broken"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("varo-headless wrote no screenshots (status 1"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("still being built"), std::string::npos) << r.out;
}
