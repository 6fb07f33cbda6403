// The sample scripts under tests/script/samples: each is compiled, packed into a script archive
// and run from its first line; the variables it leaves must be the ones its "; expect:" line
// names (of the S cells, only those it names are compared). "; picks:" lists the items taken
// at shown text choices; "; script NAME" starts a further script of the same game.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "script/script_harness.h"

namespace {

std::vector<std::string> sample_files() {
  std::vector<std::string> out;
  std::filesystem::path dir = std::filesystem::path(VARO_SOURCE_DIR) / "tests" / "script" / "samples";
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".S") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> split_list(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, sep)) {
    size_t a = item.find_first_not_of(' ');
    size_t b = item.find_last_not_of(' ');
    if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
  }
  return out;
}

class ScriptSample : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptSample, LeavesTheExpectedVariables) {
  std::filesystem::path file =
      std::filesystem::path(VARO_SOURCE_DIR) / "tests" / "script" / "samples" / (GetParam() + ".S");
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  std::map<std::string, std::string> sources;
  std::string current = "MAIN", line;
  std::vector<std::string> expect;
  scriptrun::RunOptions opt;
  while (std::getline(in, line)) {
    if (line.rfind("; script ", 0) == 0) {
      current = line.substr(9);
      continue;
    }
    if (line.rfind("; expect:", 0) == 0) expect = split_list(line.substr(9), ',');
    if (line.rfind("; picks:", 0) == 0)
      for (const auto& p : split_list(line.substr(8), ',')) opt.picks.push_back(std::stoi(p));
    sources[current] += line + "\n";
  }
  std::string problem;
  ASSERT_TRUE(scriptrun::install(sources, &problem)) << problem;
  SeedRandom(12345);
  ASSERT_TRUE(scriptrun::start("MAIN"));
  int n = scriptrun::run(opt);
  EXPECT_EQ(GameMode, 0) << "the script did not reach its end after " << n << " instructions";
  // S cells are the engine's state words too: only those the expectation names are compared.
  std::vector<std::string> got;
  for (const auto& v : scriptrun::variables()) {
    if (v[0] == 'S') {
      std::string cell = v.substr(0, v.find(' ') + 1);
      bool named = false;
      for (const auto& e : expect) named = named || e.rfind(cell, 0) == 0;
      if (!named) continue;
    }
    got.push_back(v);
  }
  std::sort(got.begin(), got.end());
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(got, expect);
}

INSTANTIATE_TEST_SUITE_P(Samples, ScriptSample, ::testing::ValuesIn(sample_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return "S" + info.param; });

}  // namespace
