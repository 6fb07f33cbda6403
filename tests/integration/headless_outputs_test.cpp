// The files varo-headless writes (--shot, --dump-vars, --audio, --settings), run in a copy of the
// demo game as an author who makes mistakes runs it: an output that is one of the game's files
// (through links too), the --input file, a place where the engine writes (the save folder, the
// glyph file) or another output is refused before the run, naming it, with status 1 and nothing
// written. Outputs are taken from the folder the run starts in, also where the game lies in the
// folder DORクヤ that the engine enters.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Every entry under dir but the run's own output files.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  return testsupport::folder_snapshot(dir, {".run-stdout", ".run-stderr"});
}

const std::string kGameFolder = "DORクヤ";

// Moves the game's files into the folder DORクヤ of dir, where the engine finds them.
void move_into_game_folder(const std::string& dir) {
  fs::create_directory(dir + "/" + kGameFolder);
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != kGameFolder) fs::rename(e.path(), fs::path(dir) / kGameFolder / e.path().filename());
}

}  // namespace

// Before, every row ran the game and wrote its file: status 0 and nothing said (the picture
// archive a PNG, the settings file or the system file a variable dump, the script archive a WAV,
// the input file the dump, the first of two outputs of one name lost), or, for the rows whose
// file the run never wrote (the --settings file, which it writes only when a setting changes; the
// picture archive of a game in DORクヤ, named from the folder inside it), no refusal either.
TEST(HeadlessOutputs, AnOutputThatIsAFileOfTheGameTheInputOrAnotherOutputIsRefused) {
  std::string why;
  if (!demotest::HeadlessRunsGames(&why)) GTEST_SKIP() << why;
  // The system file a run of the game leaves in its save folder.
  std::string system_file;
  {
    demotest::GameCopy played;
    ASSERT_EQ(demotest::Run(demotest::HeadlessProgram(), {"--frames", "3"}, played.dir).status, 0);
    ASSERT_TRUE(testsupport::read_file(played.dir + "/save/save00.sav", system_file));
  }
  const struct {
    std::vector<std::string> args;  // after --frames 10
    std::string err;                // all the run says
    std::vector<std::pair<std::string, std::string>> links;  // symbolic: name, what it names
    bool game_folder = false;  // the game lies in DORクヤ
  } rows[] = {
      {{"--shot", "5:vr_gra.vro"}, "vr_gra.vro is both an archive of the game and the --shot file of frame 5", {}},
      {{"--dump-vars", "_CONFIG.VRO"}, "_CONFIG.VRO is both the game's settings file and the --dump-vars file", {}},
      {{"--audio", "vr_scr.vro"}, "vr_scr.vro is both an archive of the game and the --audio file", {}},
      {{"--dump-vars", "save/save00.sav"},
       "save/save00.sav is both a file of the game's save folder and the --dump-vars file", {}},
      {{"--settings", "save/save00.sav"},
       "save/save00.sav is both a file of the game's save folder and the --settings file", {}},
      {{"--settings", "_CONFIG.VRO"}, "_CONFIG.VRO is both the game's settings file and the --settings file", {}},
      {{"--input", "in.txt", "--dump-vars", "in.txt"}, "in.txt is both the --input file and the --dump-vars file", {}},
      {{"--shot", "5:shot.png"},
       "shot.png, the --shot file of frame 5, is the same file as vr_gra.vro, an archive of the game",
       {{"shot.png", "vr_gra.vro"}}},
      {{"--audio", "up/vr_scr.vro"},
       "up/vr_scr.vro, the --audio file, is the same file as vr_scr.vro, an archive of the game",
       {{"up", "."}}},
      {{"--settings", "s.ini"}, "s.ini, the --settings file, is the same file as vr_bgm.vro, an archive of the game",
       {{"s.ini", "vr_bgm.vro"}}},
      // A file of a folder the engine reads as a kit-format archive.
      {{"--shot", "5:vr_pg2/BG09.png"},
       "vr_pg2/BG09.png is both a file of the game's vr_pg2 folder and the --shot file of frame 5", {}},
      // Where the engine writes, before its file is there.
      {{"--dump-vars", "save/vars.txt"},
       "save/vars.txt, the --dump-vars file, is in the game's save folder, where the engine writes", {}},
      {{"--audio", "_FONTSET.VRO"},
       "_FONTSET.VRO, the --audio file, is where the engine writes the game's glyph file", {}},
      {{"--dump-vars", "_LOG_ERR.TXT"},
       "_LOG_ERR.TXT, the --dump-vars file, is where the engine writes the engine's error log", {}},
      // Two outputs of one file.
      {{"--dump-vars", "v.txt", "--audio", "v.txt"}, "v.txt is both the --dump-vars file and the --audio file", {}},
      {{"--shot", "3:s.png", "--shot", "6:./s.png"},
       "./s.png, the --shot file of frame 6, is the same file as s.png, the --shot file of frame 3",
       {{"s.png", "new.png"}}},
      // The game in DORクヤ: the outputs are named from the folder the run starts in.
      {{"--shot", "5:" + kGameFolder + "/vr_gra.vro"},
       kGameFolder + "/vr_gra.vro is both an archive of the game and the --shot file of frame 5",
       {},
       true},
  };
  for (const auto& row : rows) {
    std::string shown;
    for (const auto& a : row.args) shown += " " + a;
    SCOPED_TRACE(shown);
    demotest::GameCopy game;
    fs::create_directories(game.dir + "/save");
    ASSERT_TRUE(testsupport::write_file(game.dir + "/save/save00.sav", system_file));
    fs::create_directories(game.dir + "/vr_pg2");
    ASSERT_TRUE(testsupport::write_file(game.dir + "/vr_pg2/BG09.png", "a picture"));
    ASSERT_TRUE(testsupport::write_file(game.dir + "/in.txt", "# no input\n"));
    if (row.game_folder) move_into_game_folder(game.dir);
    for (const auto& [name, target] : row.links) fs::create_symlink(target, game.dir + "/" + name);
    const auto before = snapshot(game.dir);
    std::vector<std::string> args = {"--frames", "10"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, game.dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varo-headless: " + row.err + ": nothing written\n");
    EXPECT_TRUE(snapshot(game.dir) == before) << "the folder changed";
  }
}

// Before, the files were written where the engine had gone: into DORクヤ, over its picture archive.
TEST(HeadlessOutputs, OutputsAreTakenFromTheFolderTheRunStartsIn) {
  std::string why;
  if (!demotest::HeadlessRunsGames(&why)) GTEST_SKIP() << why;
  demotest::GameCopy game;
  move_into_game_folder(game.dir);
  const std::string archive = testsupport::read_or_empty(game.dir + "/" + kGameFolder + "/vr_gra.vro");
  const demotest::RunResult r = demotest::Run(
      demotest::HeadlessProgram(), {"--frames", "10", "--shot", "5:vr_gra.vro", "--dump-vars", "vars.txt"}, game.dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(demotest::LoadShot(game.dir + "/vr_gra.vro").ok());
  EXPECT_TRUE(fs::exists(game.dir + "/vars.txt"));
  EXPECT_TRUE(testsupport::read_or_empty(game.dir + "/" + kGameFolder + "/vr_gra.vro") == archive);
  EXPECT_FALSE(fs::exists(game.dir + "/" + kGameFolder + "/vars.txt"));
}
