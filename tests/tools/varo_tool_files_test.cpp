// What varo-tool reads and writes, as an author runs it: no command writes over a file it reads
// (the same file by device and inode, through hard and symbolic links too); an output that is a
// symbolic link, a FIFO or a device is written through, not replaced; an input that is a folder
// or no file that can be read is refused, naming it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/image_decode.h"
#include "sound_writer.h"
#include "support/test_support.h"
#include "vro_image_encoder.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

struct ToolRun {
  int status;
  std::string out, err;
};

// Runs varo-tool in dir. A run that would wait for ever (an input read from a FIFO that no one
// writes) is stopped after 20 seconds and ends with 124.
ToolRun run(const std::string& dir, const std::string& args) {
  const int status = testsupport::shell_in(dir, "timeout 20 '" + kTool + "' " + args);
  return {status, testsupport::read_or_empty(dir + "/.out"), testsupport::read_or_empty(dir + "/.err")};
}

// Every entry under dir but the run's own output files.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  return testsupport::folder_snapshot(dir, {".out", ".err"});
}

// A folder with one of every input the commands read, made by the tools themselves: a settings
// description, a script source, a PNG, a WAV, two pictures in the engine's format, a picture
// archive and a kit-format archive to unpack, and a game (settings file, scripts with _bgset and
// _sprset, pictures) for compose and the exports.
std::string make_inputs() {
  const std::string dir = testsupport::make_temp_dir("toolfiles");
  std::vector<uint8_t> px(2 * 2 * 4, 0x80), png;
  EXPECT_TRUE(encode_png(px.data(), 2, 2, 8, true, &png));
  EXPECT_TRUE(testsupport::write_file(dir + "/p.png", std::string(png.begin(), png.end())));
  EXPECT_TRUE(testsupport::write_file(dir + "/w.wav", vtool::wav_bytes(vtool::make_sine(8000, 1, 0.1, 300, 6000))));
  EXPECT_TRUE(testsupport::write_file(dir + "/d.txt", "GameName = x\nScreenWidth = 64\nScreenHeight = 48\n"));
  EXPECT_TRUE(testsupport::write_file(dir + "/s.s", "!V1=1\n"));
  EXPECT_TRUE(testsupport::write_file(dir + "/_start.s", "@BG #OK\n"));
  EXPECT_TRUE(testsupport::write_file(dir + "/_bgset.s", "#RULE_BG\n#OK\nBG01\n"));
  EXPECT_TRUE(testsupport::write_file(dir + "/_sprset.s", "#RULE_SPR\n#MINA\nBG01\n"));
  fs::create_directories(dir + "/k");
  EXPECT_TRUE(testsupport::write_file(dir + "/k/A.ogg", vtool::wav_bytes(vtool::make_sine(8000, 1, 0.01, 300, 6000))));
  for (const char* made : {"config d.txt -o _CONFIG.VRO", "build -o vr_scr.vro _start.s _bgset.s _sprset.s",
                           "image p.png -o BG01", "image p.png -o IMG_A", "image p.png -o IMG_B",
                           "archive --kind picture -o vr_gra.vro BG01", "archive --kind picture -o g.vro BG01",
                           "kit-archive -o k.vro k", "build --changed -o c.vro s.s"}) {
    const ToolRun r = run(dir, made);
    EXPECT_EQ(r.status, 0) << made << ": " << r.err;
  }
  return dir;
}

// A copy of the inputs' folder (links copied as links) for one case.
std::string copy_of(const std::string& inputs) {
  const std::string dir = testsupport::make_temp_dir("toolfiles");
  fs::copy(inputs, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  return dir;
}

struct Link {
  std::string name, target;
  bool symbolic;
};

void make_links(const std::string& dir, const std::vector<Link>& links) {
  for (const Link& l : links) {
    const std::string at = dir + "/" + l.name;
    fs::create_directories(fs::path(at).parent_path());
    fs::remove(at);
    if (l.symbolic)
      fs::create_symlink(l.target, at);
    else
      fs::create_hard_link(dir + "/" + l.target, at);
  }
}

}  // namespace

// An output that is one of the command's inputs, the same file by device and inode, is refused
// before anything is written, naming both (what each is to the command), and the run ends with 1;
// nothing in the folder changes. unpack and the exports, which write into a folder, refuse the
// file that would be the archive or a file of the game they read, and write the others. Before,
// the rows of the game's other files and of kit-archive wrote over the file with status 0
// (kit-archive warned "k/A.ogg is the output: left out of the archive" and replaced the sound with
// an archive of B.ogg), and unpack into its archive said "cannot make the folder ./g.vro: File
// exists".
TEST(VaroToolFiles, NoCommandWritesOverWhatItReads) {
  const std::string inputs = make_inputs();
  const struct {
    std::string args;
    std::vector<Link> links;
    std::string err;
  } rows[] = {
      {"config d.txt -o d.txt", {}, "varo-tool config: d.txt is both the description and the output: nothing written\n"},
      {"config d.txt -o hard.txt",
       {{"hard.txt", "d.txt", false}},
       "varo-tool config: hard.txt, the output, is the same file as d.txt, the description: nothing written\n"},
      {"config sym.txt -o d.txt",
       {{"sym.txt", "d.txt", true}},
       "varo-tool config: d.txt, the output, is the same file as sym.txt, the description: nothing written\n"},
      {"build --utf8 -o s.s s.s", {}, "varo-tool build: s.s is both a source and the output: nothing written\n"},
      {"build --defs d.txt -o d.txt s.s", {},
       "varo-tool build: d.txt is both the definitions and the output: nothing written\n"},
      {"build --config _CONFIG.VRO -o _CONFIG.VRO s.s", {},
       "varo-tool build: _CONFIG.VRO is both the settings file and the output: nothing written\n"},
      {"build --changed -o c.vro s.s",
       {{"s.CMP", "s.s", true}},
       "varo-tool build: s.CMP, the compiled file of s.s, is the same file as s.s, a source: nothing written\n"},
      {"build --changed -o s.CMP s.s", {},
       "varo-tool build: s.CMP is both the compiled file of s.s and the output: nothing written\n"},
      {"compile -o out s.s",
       {{"out/s.CMP", "../s.s", true}},
       "varo-tool compile: out/s.CMP, the output, is the same file as s.s, a source: nothing written\n"},
      {"image p.png -o p.png", {}, "image: p.png is both the picture and the output: nothing written\n"},
      {"wady w.wav -o w.wav", {}, "wady: w.wav is both the sound and the output: nothing written\n"},
      {"archive --kind picture -o IMG_A IMG_A IMG_B", {},
       "varo-tool: IMG_A is both a member and the output: nothing written\n"},
      {"unpack g.vro -o un",
       {{"un/BG01", "../g.vro", true}},
       "varo-tool: un/BG01, a member's file, is the same file as g.vro, the archive: not written\n"},
      {"unpack k.vro -o kun",
       {{"kun/A.ogg", "../k.vro", true}},
       "varo-tool: kun/A.ogg, a member's file, is the same file as k.vro, the archive: not written\n"},
      {"compose '#OK' -o vr_gra.vro", {},
       "varo-tool compose: vr_gra.vro is both an archive of the game and the output: nothing written\n"},
      {"export-bg",
       {{"BMP/#OK.BMP", "../vr_gra.vro", true}},
       "varo-tool: BMP/#OK.BMP, the output, is the same file as vr_gra.vro, an archive of the game: not written\n"},
      {"export-sprites",
       {{"BMP/#MINA.BMP", "../_CONFIG.VRO", true}},
       "varo-tool: BMP/#MINA.BMP, the output, is the same file as _CONFIG.VRO, the game's settings file: not "
       "written\n"},
      // The game's other files: those of a folder the engine reads as a kit-format archive, the saves.
      {"compose '#OK' -o vr_se/A.ogg",
       {{"vr_se/A.ogg", "k/A.ogg", false}},
       "varo-tool compose: vr_se/A.ogg is both a file of the game's vr_se folder and the output: nothing written\n"},
      {"export-bg",
       {{"save/save01.sav", "d.txt", false}, {"BMP/#OK.BMP", "../save/save01.sav", true}},
       "varo-tool: BMP/#OK.BMP, the output, is the same file as save/save01.sav, a file of the game's save folder: "
       "not written\n"},
      // kit-archive leaves out an archive of an earlier run only: an author's file is refused.
      {"kit-archive -o k/A.ogg k",
       {{"k/B.ogg", "d.txt", false}},
       "kit-archive: k/A.ogg is both a file of k to pack and the output (only an archive of an earlier run is left "
       "out): nothing written\n"},
      {"kit-archive -o a.ogg k",
       {{"k/B.ogg", "d.txt", false}, {"a.ogg", "k/A.ogg", true}},
       "kit-archive: a.ogg, the output, is the same file as k/A.ogg, a file of k to pack (only an archive of an "
       "earlier run is left out): nothing written\n"},
      {"unpack g.vro -o ./g.vro", {},
       "varo-tool: ./g.vro, the output folder, is the same file as g.vro, the archive: nothing written\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const std::string dir = copy_of(inputs);
    make_links(dir, row.links);
    const auto before = snapshot(dir);
    const ToolRun r = run(dir, row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(snapshot(dir) == before) << "the folder changed";
  }
}

// kit-archive packs every file of its folder: an archive written into that folder earlier is
// left out of the new one (said in a warning), not packed into it.
TEST(VaroToolFiles, KitArchiveLeavesItsOwnOutputOutOfWhatItPacks) {
  const std::string dir = testsupport::make_temp_dir("toolfiles");
  fs::create_directories(dir + "/k1");
  ASSERT_TRUE(testsupport::write_file(dir + "/k1/A.ogg", vtool::wav_bytes(vtool::make_sine(8000, 1, 0.01, 300, 6000))));
  const ToolRun first = run(dir, "kit-archive -o k1/vr_se.vro k1");
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  const std::string archive = testsupport::read_or_empty(dir + "/k1/vr_se.vro");
  for (int again = 0; again < 2; ++again) {
    const ToolRun r = run(dir, "kit-archive -o k1/vr_se.vro k1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "kit-archive: warning: k1/vr_se.vro is the output: left out of the archive\n");
    EXPECT_EQ(testsupport::read_or_empty(dir + "/k1/vr_se.vro"), archive) << "the same archive as the first run's";
  }
  const ToolRun l = run(dir, "list k1/vr_se.vro");
  EXPECT_EQ(l.status, 0);
  EXPECT_EQ(l.out.find("kit-format archive, version 6, 1 members\nA.ogg "), 0u) << l.out;
}

namespace {

// Reads a FIFO from a thread until its writer closes it, for at most 20 seconds (a writer that
// never opens it, as when the FIFO was replaced by a plain file, ends the wait empty-handed).
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) {
    thread_ = std::thread([this, path] {
      const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      char buf[4096];
      while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;  // no writer yet: no hang-up is reported
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
          got_.append(buf, static_cast<size_t>(n));
          continue;
        }
        if (n == 0 || (p.revents & POLLHUP)) break;  // the writer closed it
      }
      close(fd);
    });
  }
  std::string take() {
    thread_.join();
    return got_;
  }

 private:
  std::thread thread_;
  std::string got_;
};

// Makes a character device node (as root); false with why when this machine cannot, or cannot
// write to one made in this folder.
bool make_device(const std::string& path, unsigned minor, std::string& why) {
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) {
    why = std::string("mknod: ") + std::strerror(errno);
    return false;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("open: ") + std::strerror(errno);
    return false;
  }
  close(fd);
  return true;
}

}  // namespace

// The writer keeps what bears the output's name: a symbolic link is followed to the file it
// finally names (also through a link in another folder, relative to that folder) and stays a
// link; a dangling link gets the file it names; a FIFO is written for its reader and a device in
// place, neither replaced. A write that fails there ends with 1 and the system's reason. The
// devices are nodes made in the test's folder (1,3 is the null device, 1,7 the full one), never
// the machine's own.
TEST(VaroToolFiles, AnOutputThatIsALinkAFifoOrADeviceIsWrittenThrough) {
  const std::string inputs = make_inputs();
  const struct {
    std::string command;  // with -o OUT after it
    std::string prefix;   // of its messages
  } commands[] = {
      {"config d.txt", "varo-tool"},
      {"image p.png", "image"},
      {"build s.s", "varo-tool build"},
  };
  enum Kind { kLink, kLinkElsewhere, kDangling, kFifo, kNull, kFull };
  const struct {
    const char* what;
    Kind kind;
  } rows[] = {{"a link to a file", kLink},       {"a link to a link in another folder", kLinkElsewhere},
              {"a dangling link", kDangling},     {"a FIFO", kFifo},
              {"the null device", kNull},         {"the full device", kFull}};
  for (const auto& c : commands) {
    const std::string plain = copy_of(inputs);
    ASSERT_EQ(run(plain, c.command + " -o plain.out").status, 0) << c.command;
    const std::string expected = testsupport::read_or_empty(plain + "/plain.out");
    ASSERT_FALSE(expected.empty());
    for (const auto& row : rows) {
      SCOPED_TRACE(c.command + ": " + row.what);
      const std::string dir = copy_of(inputs);
      std::string why;
      switch (row.kind) {
        case kLink:
          ASSERT_TRUE(testsupport::write_file(dir + "/real.out", "the old bytes"));
          fs::create_symlink("real.out", dir + "/OUT");
          break;
        case kLinkElsewhere:
          fs::create_directories(dir + "/other");
          ASSERT_TRUE(testsupport::write_file(dir + "/real.out", "the old bytes"));
          fs::create_symlink("../real.out", dir + "/other/mid.out");
          fs::create_symlink("other/mid.out", dir + "/OUT");
          break;
        case kDangling:
          fs::create_symlink("made.out", dir + "/OUT");
          break;
        case kFifo:
          ASSERT_EQ(mkfifo((dir + "/OUT").c_str(), 0666), 0);
          break;
        case kNull:
        case kFull:
          if (!make_device(dir + "/OUT", row.kind == kNull ? 3 : 7, why)) {
            std::printf("[   NOTE   ] %s: %s, %s: no device node here (%s)\n", row.what, c.command.c_str(),
                        "not checked", why.c_str());
            continue;
          }
          break;
      }
      std::unique_ptr<FifoReader> reader;
      if (row.kind == kFifo) reader = std::make_unique<FifoReader>(dir + "/OUT");
      const ToolRun r = run(dir, c.command + " -o OUT");
      const std::string read = reader ? reader->take() : std::string();
      struct stat st{};
      ASSERT_EQ(lstat((dir + "/OUT").c_str(), &st), 0);
      switch (row.kind) {
        case kLink:
        case kLinkElsewhere:
          EXPECT_EQ(r.status, 0) << r.err;
          EXPECT_TRUE(S_ISLNK(st.st_mode));
          if (row.kind == kLinkElsewhere) {
            EXPECT_TRUE(fs::is_symlink(dir + "/other/mid.out"));
          }
          EXPECT_TRUE(testsupport::read_or_empty(dir + "/real.out") == expected) << "the file the link names";
          break;
        case kDangling:
          EXPECT_EQ(r.status, 0) << r.err;
          EXPECT_TRUE(S_ISLNK(st.st_mode));
          EXPECT_TRUE(testsupport::read_or_empty(dir + "/made.out") == expected) << "the file the link names";
          break;
        case kFifo:
          EXPECT_EQ(r.status, 0) << r.err;
          EXPECT_TRUE(S_ISFIFO(st.st_mode));
          EXPECT_TRUE(read == expected) << "the reader got " << read.size() << " bytes";
          break;
        case kNull:
          EXPECT_EQ(r.status, 0) << r.err;
          EXPECT_TRUE(S_ISCHR(st.st_mode));
          break;
        case kFull:
          EXPECT_EQ(r.status, 1);
          EXPECT_EQ(r.err, c.prefix + ": cannot write OUT: No space left on device\n");
          EXPECT_TRUE(S_ISCHR(st.st_mode));
          break;
      }
      // No temporary file is left anywhere.
      for (const auto& [name, what] : snapshot(dir)) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
  }
}

// An input that is a folder, a FIFO or no file at all is refused by every command,
// naming it, before anything is written (a description that is a folder made a settings file of
// the defaults); kit-archive's input must be a folder.
TEST(VaroToolFiles, AnInputThatIsAFolderOrNoFileThatCanBeReadIsRefusedNamingIt) {
  const std::string inputs = make_inputs();
  const std::string folder = ": it is a folder, not a file\n", none = ": No such file or directory\n";
  const struct {
    std::string args, err;
  } rows[] = {
      {"config fold -o x.vro", "varo-tool config: cannot read fold" + folder},
      {"config none.txt -o x.vro", "varo-tool config: cannot read none.txt" + none},
      {"config ff -o x.vro", "varo-tool config: cannot read ff: it is not a plain file\n"},
      {"archive --kind picture -o x.vro IMG_A fold", "varo-tool: cannot read fold" + folder},
      {"archive --kind picture -o x.vro IMG_A ff", "varo-tool: cannot read ff: it is not a plain file\n"},
      {"list fold", "varo-tool: cannot read fold" + folder},
      {"list none.vro", "varo-tool: cannot read none.vro" + none},
      {"unpack fold -o un", "varo-tool: cannot read fold" + folder},
      {"compile fold", "fold: cannot read the file" + folder},
      {"compile none.s", "none.s: cannot read the file" + none},
      {"compile --defs fold s.s", "fold: cannot read the file" + folder},
      {"build -o x.vro fold", "fold: cannot read the file" + folder + "x.vro: not written\n"},
      {"build --changed -o x.vro fold", "fold: cannot read the file" + folder + "x.vro: not written\n"},
      {"build --config fold -o x.vro s.s", "fold: cannot read the settings file" + folder},
      {"image fold -o x", "image: cannot read fold" + folder},
      {"wady fold -o x", "wady: cannot read fold" + folder},
      {"wady ff -o x", "wady: cannot read ff: it is not a plain file\n"},
      {"kit-archive -o x.vro d.txt", "kit-archive: d.txt is not a folder: kit-archive packs the files of a folder\n"},
      {"kit-archive -o x.vro none", "kit-archive: cannot read none" + none},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const std::string dir = copy_of(inputs);
    fs::create_directories(dir + "/fold");
    ASSERT_EQ(mkfifo((dir + "/ff").c_str(), 0666), 0);
    const auto before = snapshot(dir);
    const ToolRun r = run(dir, row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, row.err);
    EXPECT_TRUE(snapshot(dir) == before) << "the folder changed";
  }
}
