// varo-headless plays the demo with scripted clicks: the same inputs give the same frames.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "integration/demo_support.h"

namespace {

// The "frame N HASH" lines of a run.
std::string frame_lines(const std::string& out, int* count) {
  std::istringstream in(out);
  std::string line, kept;
  *count = 0;
  while (std::getline(in, line))
    if (line.rfind("frame ", 0) == 0) {
      kept += line + "\n";
      ++*count;
    }
  return kept;
}

}  // namespace

TEST(DemoHeadless, TwoRunsGiveTheSameFrameHashes) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const std::vector<std::string> args = {"--frames", "9000", "--hash", "--input", demotest::DemoInputFile()};
  std::string first;
  for (int run = 0; run < 2; ++run) {
    const demotest::GameCopy game;
    demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, game.dir);
    ASSERT_FALSE(r.killed);
    ASSERT_EQ(r.status, 0) << r.err;
    // The demo has every file it asks for: the run reports none missing.
    EXPECT_EQ(r.err.find("not found"), std::string::npos) << r.err;
    int n = 0;
    std::string lines = frame_lines(r.out, &n);
    ASSERT_GE(n, 9000);
    if (run == 0) first = lines;
    else EXPECT_TRUE(lines == first) << "the second run composed different frames";
  }
}
