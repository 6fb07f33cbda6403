// varo-tool config, archive, list and unpack as an author runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config_writer.h"
#include "platform/image_decode.h"
#include "kit_archive_writer.h"
#include "script_compiler.h"
#include "sound_writer.h"
#include "support/test_support.h"
#include "vro_image_encoder.h"

namespace {

const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

struct ToolRun {
  int status;
  std::string out, err;
};

// A w x h picture of one grey level in the engine's format.
std::string engine_picture(int w, int h, uint8_t grey) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, grey);
  return vtool::encode_vro_image_best(px.data(), w, h);
}

// A compiled script of the given source (UTF-8).
std::string compiled(const std::string& source) {
  vtool::ScriptCompiler compiler;
  return compiler.CompileScriptSource(source).image;
}

ToolRun run(const std::string& dir, const std::string& args) {
  std::string cmd = "cd '" + dir + "' && '" + kTool + "' " + args + " >.out 2>.err";
  int rc = std::system(cmd.c_str());
  ToolRun r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, "", ""};
  testsupport::read_file(dir + "/.out", r.out);
  testsupport::read_file(dir + "/.err", r.err);
  return r;
}

TEST(VaroToolConfig, WritesTheSettingsFileAndReportsTheLineOfAnError) {
  std::string dir = testsupport::make_temp_dir("tool");
  ASSERT_TRUE(testsupport::write_file(dir + "/good.txt", "# demo\nWindowTitle = テスト\n@600:i16 = -3\n"));
  ToolRun ok = run(dir, "config good.txt -o _CONFIG.VRO");
  EXPECT_EQ(ok.status, 0) << ok.err;
  std::string bytes;
  ASSERT_TRUE(testsupport::read_file(dir + "/_CONFIG.VRO", bytes));
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_EQ(bytes.substr(64, 7), std::string("\x83\x65\x83\x58\x83\x67\0", 7));
  EXPECT_EQ(static_cast<uint8_t>(bytes[600]), 0xFD);
  ASSERT_TRUE(testsupport::write_file(dir + "/bad.txt", "GameName = x\n\nScreenHeight = 70000\n"));
  ToolRun bad = run(dir, "config bad.txt -o X.VRO");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("line 3:"), std::string::npos) << bad.err;
  EXPECT_EQ(run(dir, "config").status, 2);
}

// A description is read as the compiler reads a UTF-8 source: a leading byte-order mark is
// dropped, and UTF-16 text is named as the compiler names it, then what the tool reads. A
// refused description leaves the settings file as it was.
TEST(VaroToolConfig, ReadsTheEncodingsTheCompilerReads) {
  const std::string text = "WindowTitle = テスト\nScreenWidth = 640\n";
  // An ASCII text as UTF-16, little- or big-endian, with or without its byte-order mark.
  const auto utf16 = [](const std::string& ascii, bool little, bool bom) {
    std::string out = bom ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (char c : ascii) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  const std::string kReads = "varo-tool config reads UTF-8: save it as UTF-8\n";
  const struct {
    std::string description;
    int status;
    std::string err;
  } rows[] = {
      {text, 0, ""},
      {"\xEF\xBB\xBF" + text, 0, ""},
      {utf16("GameName = x\n", true, true), 1,
       "d.txt: the file is UTF-16 text (little-endian, byte-order mark FF FE); " + kReads},
      {utf16("GameName = x\n", false, true), 1,
       "d.txt: the file is UTF-16 text (big-endian, byte-order mark FE FF); " + kReads},
      {utf16("GameName = x\n", true, false), 1,
       "d.txt: line 1: byte 2 of the line is a NUL byte (0x00): is the file UTF-16 text? " + kReads},
      {std::string("GameName = x\nWindowTitle = a\0b\n", 31), 1,
       "d.txt: line 2: byte 16 of the line is a NUL byte (0x00): is the file UTF-16 text? " + kReads},
      // Shift-JIS, and a character Shift-JIS cannot hold: named as the compiler names them. A
      // comment is not read: Shift-JIS in one is left alone.
      {"ScreenWidth = 640\nWindowTitle = \x83\x65\x83\x58\x83\x67\n", 1,
       "d.txt: line 2: byte 15 of the line (0x83) is not UTF-8: is the description Shift-JIS? " + kReads},
      {"WindowTitle = テスト\nGameName = a\xF0\x9F\x98\x80\n", 1,
       "d.txt: line 2: the character \xF0\x9F\x98\x80 (U+1F600) has no Shift-JIS form\n"},
      {"# \x83\x65\x83\x58\x83\x67\n" + text, 0, ""},
  };
  std::string expected, error;
  ASSERT_TRUE(vtool::BuildConfigFile(text, expected, error)) << error;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    const std::string dir = testsupport::make_temp_dir("tool");
    ASSERT_TRUE(testsupport::write_file(dir + "/d.txt", row.description));
    ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", "the old settings"));
    const ToolRun r = run(dir, "config d.txt -o _CONFIG.VRO");
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
    const std::string written = testsupport::read_or_empty(dir + "/_CONFIG.VRO");
    if (row.status == 0) {
      EXPECT_TRUE(written == expected) << "the settings file differs from the one of the description without a mark";
    } else {
      EXPECT_EQ(written, "the old settings");
    }
  }
}

// A command that has nothing to write ends with its message and leaves the output as it was (or
// makes none): an archive with no member named (a forgotten output name takes the first member's
// place, "archive --kind script -o s.CMP") is a usage error; a folder with no file makes no kit
// archive.
TEST(VaroToolArchive, NothingToPackLeavesTheOutputAsItWas) {
  const std::string dir = testsupport::make_temp_dir("tool");
  std::filesystem::create_directories(dir + "/empty");
  std::filesystem::create_directories(dir + "/hollow/sub/deeper");
  const std::string no_member =
      "varo-tool: no member files to pack\n"
      "usage: varo-tool archive --kind script|picture|music [--tag-base N] -o OUT.vro FILE...\n";
  const struct {
    const char* args;
    const char* output;
    const char* before;  // nullptr: no such file before the run
    int status;
    std::string err;
  } rows[] = {
      {"archive --kind script -o s.CMP", "s.CMP", "a compiled script", 2, no_member},
      {"archive --kind picture -o vr_gra.vro", "vr_gra.vro", "an old archive", 2, no_member},
      {"archive --kind music --tag-base 5 -o vr_bgm.vro", "vr_bgm.vro", nullptr, 2, no_member},
      {"kit-archive -o vr_se.vro empty", "vr_se.vro", nullptr, 1,
       "kit-archive: empty holds no file: the archive would hold nothing\n"},
      {"kit-archive --compress -o vr_cv.vro hollow", "vr_cv.vro", "an old archive", 1,
       "kit-archive: hollow holds no file: the archive would hold nothing\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const std::string output = dir + "/" + row.output;
    std::filesystem::remove(output);
    if (row.before) {
      ASSERT_TRUE(testsupport::write_file(output, row.before));
    }
    const ToolRun r = run(dir, row.args);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(std::filesystem::exists(output), row.before != nullptr);
    if (row.before) {
      EXPECT_EQ(testsupport::read_or_empty(output), row.before);
    }
  }
}

TEST(VaroToolArchive, ArchiveListAndUnpackRoundTrip) {
  std::string dir = testsupport::make_temp_dir("tool");
  const std::string one_in = engine_picture(3, 2, 0x40), two_in = engine_picture(5, 4, 0xC0);
  ASSERT_TRUE(testsupport::write_file(dir + "/bg01", one_in));
  ASSERT_TRUE(testsupport::write_file(dir + "/Ev02.vri", two_in));
  ToolRun a = run(dir, "archive --kind picture -o vr_gra.vro bg01 Ev02.vri");
  ASSERT_EQ(a.status, 0) << a.err;
  ToolRun l = run(dir, "list vr_gra.vro");
  EXPECT_EQ(l.status, 0);
  EXPECT_NE(l.out.find("VRN1"), std::string::npos);
  EXPECT_NE(l.out.find("BG01"), std::string::npos);
  EXPECT_NE(l.out.find("EV02"), std::string::npos);
  ToolRun u = run(dir, "unpack vr_gra.vro -o out");
  EXPECT_EQ(u.status, 0) << u.err;
  std::string one, two;
  ASSERT_TRUE(testsupport::read_file(dir + "/out/BG01", one));
  ASSERT_TRUE(testsupport::read_file(dir + "/out/EV02", two));
  EXPECT_EQ(one, one_in);
  EXPECT_EQ(two, two_in);
  EXPECT_EQ(run(dir, "archive --kind sound -o x.vro bg01").status, 2);
  ASSERT_TRUE(testsupport::write_file(dir + "/broken.vro", std::string("VRN0\x05\x00\x01\x00", 8) + std::string(8, '\0')));
  ToolRun b = run(dir, "list broken.vro");
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.err, "varo-tool: broken.vro is damaged: its header gives records of 5 bytes (an archive's records have 13 "
                   "to 268)\n");
}

// An archive cut short, of either kind: list shows the members that lie whole, says each member
// past the end and then the archive line in the engine's words, and ends with 1; unpack writes the
// whole members and says the same.
TEST(VaroToolArchive, ListAndUnpackOfAnArchiveCutShortSayWhatIsCut) {
  const std::string dir = testsupport::make_temp_dir("tool");
  // Engine archive: BG01 (first, 3 x 2) and EV02 (second, 5 x 4), members back to back.
  const std::string bg01 = engine_picture(3, 2, 0x40), ev02 = engine_picture(5, 4, 0xC0);
  ASSERT_TRUE(testsupport::write_file(dir + "/bg01", bg01));
  ASSERT_TRUE(testsupport::write_file(dir + "/ev02", ev02));
  ASSERT_EQ(run(dir, "archive --kind picture -o gra.vro bg01 ev02").status, 0);
  std::string gra;
  ASSERT_TRUE(testsupport::read_file(dir + "/gra.vro", gra));
  const size_t gra_table = 16 + 2 * 17;  // R = 4 + 13
  // Kit archives: A.txt (6 bytes) then B.txt (3000), of a kind the engine does not decode, the header block last (as varo-tool
  // kit-archive writes it) or first (as other packers may).
  std::string kit_last, kit_first;
  vtool::KitArchiveOptions first;
  first.header_block_first = true;
  const std::vector<vtool::KitArchiveMember> kit_members = {{"A.txt", "hello\n"}, {"B.txt", std::string(3000, 'b')}};
  ASSERT_TRUE(vtool::write_kit_archive(kit_members, {}, kit_last));
  ASSERT_TRUE(vtool::write_kit_archive(kit_members, first, kit_first));
  const auto n = [](size_t v) { return std::to_string(v); };
  const struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> listed, not_listed, said;  // stdout lines begin so; standard error holds
    std::vector<std::string> unpacked, not_unpacked;
  } cases[] = {
      {"engine archive cut through its second member",
       gra.substr(0, gra.size() - 5),
       {"VRN1 record 17, 2 members", "BG01 "},
       {"EV02"},
       {"varo-tool: member EV02 lies past the end of its archive cut.vro (it ends at byte " + n(gra.size()) +
            " of the file, which has " + n(gra.size() - 5) + " bytes)\n",
        "varo-tool: cut.vro is cut short (the file has " + n(gra.size() - 5) + " of its " + n(gra.size()) +
            " bytes): 1 of its 2 members lies past its end\n"},
       {"BG01"},
       {"EV02"}},
      {"engine archive cut through its table",
       gra.substr(0, gra_table - 3),
       {"VRN1 record 17, 2 members"},
       {"BG01", "EV02"},
       {"varo-tool: cut.vro is cut short (the file has " + n(gra_table - 3) + " of at least " +
        n(gra_table + bg01.size()) + " bytes): its member table is cut, so none of its 2 members can be read\n"},
       {},
       {"BG01", "EV02"}},
      {"kit-format archive cut (its table last)",
       kit_last.substr(0, kit_last.size() - 20),
       {},
       {"kit-format archive"},
       {"varo-tool: cut.vro is cut short (the file has " + n(kit_last.size() - 20) + " of at least " +
        n(kit_last.size()) + " bytes): its member table is cut, so none of its members can be read\n"},
       {},
       {"A.txt", "B.txt"}},
      {"kit-format archive cut through its second member (its table first)",
       kit_first.substr(0, kit_first.size() - 20),
       {"kit-format archive, version 6, 2 members", "A.txt "},
       {"B.txt"},
       {"varo-tool: member B.txt lies past the end of its archive cut.vro (it ends at byte " + n(kit_first.size()) +
            " of the file, which has " + n(kit_first.size() - 20) + " bytes)\n",
        "varo-tool: cut.vro is cut short (the file has " + n(kit_first.size() - 20) + " of its " +
            n(kit_first.size()) + " bytes): 1 of its 2 members lies past its end\n"},
       {"A.txt"},
       {"B.txt"}},
      {"whole engine archive", gra, {"VRN1 record 17, 2 members", "BG01 ", "EV02 "}, {}, {}, {"BG01", "EV02"}, {}},
      {"whole kit-format archive", kit_first, {"A.txt ", "B.txt "}, {}, {}, {"A.txt", "B.txt"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testsupport::write_file(dir + "/cut.vro", c.bytes));
    const int want = c.said.empty() ? 0 : 1;
    const ToolRun l = run(dir, "list cut.vro");
    EXPECT_EQ(l.status, want) << l.err;
    std::string said;
    for (const std::string& line : c.said) said += line;
    EXPECT_EQ(l.err, said);
    for (const std::string& line : c.listed)
      EXPECT_TRUE(l.out.rfind(line, 0) == 0 || l.out.find("\n" + line) != std::string::npos) << line << "\n" << l.out;
    for (const std::string& name : c.not_listed) EXPECT_EQ(l.out.find(name), std::string::npos) << l.out;
    std::filesystem::remove_all(dir + "/out");
    const ToolRun u = run(dir, "unpack cut.vro -o out");
    EXPECT_EQ(u.status, want) << u.err;
    EXPECT_EQ(u.err, said);
    for (const std::string& name : c.unpacked) EXPECT_TRUE(std::filesystem::exists(dir + "/out/" + name)) << name;
    for (const std::string& name : c.not_unpacked) EXPECT_FALSE(std::filesystem::exists(dir + "/out/" + name)) << name;
  }
  std::string a;
  ASSERT_TRUE(testsupport::read_file(dir + "/out/A.txt", a));
  EXPECT_EQ(a, "hello\n");
}

TEST(VaroToolArchive, ListShowsTheMembersOfKitFormatArchives) {
  std::string dir = testsupport::make_temp_dir("tool");
  std::filesystem::create_directories(dir + "/in/sub");
  // Sounds the engine decodes (a WAV file named .ogg is read by its content): 44 + 3000 bytes.
  const std::string wav = vtool::wav_bytes(vtool::make_sine(8000, 1, 3000 / 16000.0, 300, 6000));
  ASSERT_EQ(wav.size(), 3044u);
  ASSERT_TRUE(testsupport::write_file(dir + "/in/KANE.ogg", wav));
  const std::string pon = vtool::wav_bytes(vtool::make_sine(8000, 1, 0.01, 300, 6000));
  ASSERT_EQ(pon.size(), 204u);
  ASSERT_TRUE(testsupport::write_file(dir + "/in/sub/PON.wav", pon));
  for (const char* packing : {"--version 1", "--version 6", "--compress"}) {
    SCOPED_TRACE(packing);
    ASSERT_EQ(run(dir, std::string("kit-archive ") + packing + " -o vr_se.vro in").status, 0);
    ToolRun l = run(dir, "list vr_se.vro");
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(l.out.rfind("kit-format archive", 0), 0u) << l.out;
    EXPECT_NE(l.out.find("KANE.ogg                 size 3044"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("sub/PON.wav              size 204\n"), std::string::npos) << l.out;
  }
}

// The lines of a text.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TEST(VaroToolHelp, EverySubcommandPrintsItsUsage) {
  std::string dir = testsupport::make_temp_dir("tool");
  // varo-tool alone lists its subcommands, one "  varo-tool NAME ..." line each, as a usage
  // error; asked for with --help or -h, the same list is the answer.
  ToolRun all = run(dir, "");
  EXPECT_EQ(all.status, 2);
  EXPECT_EQ(all.err.rfind("usage: varo-tool COMMAND [ARGS...]\n", 0), 0u) << all.err;
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    ToolRun h = run(dir, help);
    EXPECT_EQ(h.status, 0) << h.err;
    EXPECT_EQ(h.out, all.err);
    EXPECT_EQ(h.err, "");
  }
  std::vector<std::string> names;
  for (size_t at = all.err.find("  varo-tool "); at != std::string::npos; at = all.err.find("  varo-tool ", at + 1)) {
    size_t from = at + 12, end = all.err.find_first_of(" \n", from);
    names.push_back(all.err.substr(from, end - from));
  }
  ASSERT_GE(names.size(), 10u) << all.err;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ToolRun h = run(dir, name + " --help");
    EXPECT_EQ(h.status, 0) << h.err;
    EXPECT_EQ(h.out.rfind("usage: varo-tool " + name + " ", 0), 0u) << h.out;
    EXPECT_EQ(h.err, "");
    // One usage text a subcommand: the one of the list is the one of --help, and the one a usage
    // error prints (run without arguments or with too many).
    const std::string usage = lines_of(h.out)[0];
    EXPECT_NE(all.err.find("  " + usage.substr(7) + "\n"), std::string::npos) << usage;
    for (const char* args : {"", " a b c"}) {
      const ToolRun wrong = run(dir, name + args);
      for (const std::string& line : lines_of(wrong.err)) {
        if (line.rfind("usage: varo-tool " + name + " ", 0) == 0) {
          EXPECT_EQ(line, usage) << args;
        }
      }
    }
  }
}

TEST(VaroToolArchive, ScriptArchiveTagsContinueFromTheBase) {
  std::string dir = testsupport::make_temp_dir("tool");
  // Two compiled scripts of 7 and 3 source lines.
  ASSERT_TRUE(testsupport::write_file(dir + "/A.CMP", compiled("1\n2\n3\n4\n5\n6\n7\n")));
  ASSERT_TRUE(testsupport::write_file(dir + "/B.CMP", compiled("1\n2\n3\n")));
  ASSERT_EQ(run(dir, "archive --kind script --tag-base 100 -o vr_scr2.vro A.CMP B.CMP").status, 0);
  ToolRun l = run(dir, "list vr_scr2.vro");
  EXPECT_NE(l.out.find("tag 100"), std::string::npos) << l.out;
  EXPECT_NE(l.out.find("tag 107"), std::string::npos) << l.out;
}

// A member the engine could not read is refused, naming the tool that makes a good one; no
// archive is written.
TEST(VaroToolArchive, RefusesMembersThatAreNotOfTheArchivesKind) {
  std::string dir = testsupport::make_temp_dir("tool");
  std::vector<uint8_t> px(4 * 4 * 4, 0x80), png;
  ASSERT_TRUE(encode_png(px.data(), 4, 4, 16, true, &png));
  const std::string picture = engine_picture(4, 4, 0x80), script = compiled("@BG X\n");
  // Music: a tone as Ogg, WAV and MP3, and in the engine's format; headers the engine's player
  // refuses.
  const PcmSound tone = vtool::make_sine(22050, 2, 0.5, 440, 8000);
  std::string ogg, mp3, wady;
  ASSERT_TRUE(vtool::encode_ogg_vorbis(tone, ogg));
  ASSERT_TRUE(vtool::encode_wady(tone, {}, wady));
  std::string long_wady;  // two seconds: 88200 bytes of sound
  ASSERT_TRUE(vtool::encode_wady(vtool::make_sine(44100, 1, 2.0, 440, 8000), {}, long_wady));
  if (!vtool::encode_mp3(tone, mp3)) mp3 = "ID3\x04";  // the start of an MP3 file
  auto patched = [&](size_t at, std::string bytes) {
    std::string w = wady;
    w.replace(at, bytes.size(), bytes);
    return w;
  };
  const struct {
    const char* name;
    std::string bytes;
    const char* kind;
    const char* message;  // empty: packed
  } rows[] = {
      {"start.s", "@BG X\n", "script", "start.s is not a compiled script (varo-tool compile makes one from a source)\n"},
      {"cut.CMP", script.substr(0, script.size() - 3), "script", "cut.CMP is not a compiled script"},
      {"pic.CMP", picture, "script", "pic.CMP is not a compiled script"},
      {"start.CMP", script, "script", ""},
      {"BG01.png", std::string(png.begin(), png.end()), "picture",
       "BG01.png is not a picture in the engine's format (varo-tool image IN.png -o NAME makes one)\n"},
      {"BG02", picture.substr(0, picture.size() - 1), "picture", "BG02 is not a picture in the engine's format"},
      {"BG03", script, "picture", "BG03 is not a picture in the engine's format"},
      {"BG04", picture, "picture", ""},
      {"M01.ogg", ogg, "music",
       "M01.ogg is not music in the engine's format (varo-tool wady IN.wav -o NAME makes it)\n"},
      {"M02.wav", vtool::wav_bytes(tone), "music", "M02.wav is not music in the engine's format"},
      {"M03.mp3", mp3, "music", "M03.mp3 is not music in the engine's format"},
      {"M04", "anything", "music", "M04 is not music in the engine's format"},
      {"M05", wady.substr(0, 48), "music",
       "M05 is cut short: 0 of the 22050 bytes of sound its header promises (22050 missing)\n"},  // no samples
      {"M06", wady.substr(0, 40), "music", "M06 is not music in the engine's format"},  // a cut header
      {"M07", patched(6, std::string("\x03\x00", 2)), "music", "M07 is not music in the engine's format"},  // 3 channels
      {"M08", patched(8, std::string("\x80\xBB\x00\x00", 4)), "music", "M08 is not music in the engine's format"},  // 48 kHz x 2
      {"M09", patched(8, std::string("\x00\x00\x00\x00", 4)), "music", "M09 is not music in the engine's format"},  // 0 Hz
      {"M10", wady, "music", ""},
      // Cut short: a length past the data, the header of two seconds with 100 bytes of the file,
      // one byte missing. The player needs every byte the header promises; more are fine.
      {"M11", patched(12, std::string("\xFF\xFF\xFF\x7F", 4)), "music",
       "M11 is cut short: 22050 of the 2147483646 bytes of sound its header promises (2147461596 missing)\n"},
      {"M12", long_wady.substr(0, 100), "music",
       "M12 is cut short: 52 of the 88200 bytes of sound its header promises (88148 missing)\n"},
      {"M13", wady.substr(0, wady.size() - 1), "music",
       "M13 is cut short: 22049 of the 22050 bytes of sound its header promises (1 missing)\n"},
      {"M14", wady + "\x80\x80\x80", "music", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(testsupport::write_file(dir + "/" + row.name, row.bytes));
    std::filesystem::remove(dir + "/out.vro");
    ToolRun r = run(dir, std::string("archive --kind ") + row.kind + " -o out.vro " + row.name);
    if (!*row.message) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(std::filesystem::exists(dir + "/out.vro"));
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string("varo-tool: ") + row.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.vro"));
  }
}

// The music archive takes what varo-tool wady writes: one or two channels, any rate up to 44.1 kHz
// two-channel, a single sample, loop points.
TEST(VaroToolArchive, MusicArchiveTakesWhatTheWadyToolWrites) {
  std::string dir = testsupport::make_temp_dir("tool");
  const struct {
    int rate, channels;
    double seconds;
    const char* options;
  } sounds[] = {
      {22050, 1, 0.5, ""},
      {44100, 2, 0.2, "--loop-start 100"},
      {8000, 2, 5.0, "--loop-start 8000 --loop-end 32000 --scale 3"},
      {44100, 1, 1.0 / 44100, ""},
      {11025, 1, 4.5, "--loop-end 40000"},
  };
  std::string members;
  int n = 0;
  for (const auto& s : sounds) {
    ++n;
    SCOPED_TRACE(n);
    const std::string wav = "in" + std::to_string(n) + ".wav", member = "M0" + std::to_string(n);
    ASSERT_TRUE(testsupport::write_file(dir + "/" + wav,
                                        vtool::wav_bytes(vtool::make_sine(s.rate, s.channels, s.seconds, 300, 6000))));
    ToolRun w = run(dir, "wady " + wav + " -o " + member + " " + s.options);
    ASSERT_EQ(w.status, 0) << w.err;
    ToolRun a = run(dir, "archive --kind music -o one.vro " + member);
    EXPECT_EQ(a.status, 0) << a.err;
    members += " " + member;
  }
  ToolRun all = run(dir, "archive --kind music -o vr_bgm.vro" + members);
  EXPECT_EQ(all.status, 0) << all.err;
  ToolRun l = run(dir, "list vr_bgm.vro");
  EXPECT_NE(l.out.find("M05 "), std::string::npos) << l.out;
}

// Every subcommand that writes a file says why it could not: the system's reason, after the
// file it could not write (or the folder it could not make). Nothing is written.
TEST(VaroToolOutput, EveryWriterSaysWhyItCannotWrite) {
  std::string dir = testsupport::make_temp_dir("tool");
  std::filesystem::create_directories(dir + "/se");
  ASSERT_TRUE(testsupport::write_file(dir + "/se/KANE.ogg", "kane"));
  ASSERT_TRUE(testsupport::write_file(dir + "/game.txt", "GameName = x\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/BG01", engine_picture(2, 2, 0x40)));
  ASSERT_TRUE(testsupport::write_file(dir + "/_start.s", "!V1=1\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/tone.wav", vtool::wav_bytes(vtool::make_sine(8000, 1, 0.1, 300, 6000))));
  std::vector<uint8_t> px(2 * 2 * 4, 0x80), png;
  ASSERT_TRUE(encode_png(px.data(), 2, 2, 8, true, &png));
  ASSERT_TRUE(testsupport::write_file(dir + "/pic.png", std::string(png.begin(), png.end())));
  ASSERT_EQ(run(dir, "archive --kind picture -o vr_gra.vro BG01").status, 0);
  ASSERT_EQ(run(dir, "kit-archive -o vr_se.vro se").status, 0);
  ASSERT_TRUE(testsupport::write_file(dir + "/afile", "not a folder"));
  const char* const kNoFolder = ": No such file or directory\n";
  const char* const kNotFolder = ": Not a directory\n";
  const struct {
    std::string args, message, unwritten;
  } rows[] = {
      {"config game.txt -o out/_CONFIG.VRO", std::string("varo-tool: cannot write out/_CONFIG.VRO") + kNoFolder,
       "out"},
      {"archive --kind picture -o out/vr_gra.vro BG01", std::string("varo-tool: cannot write out/vr_gra.vro") + kNoFolder,
       "out"},
      {"kit-archive -o out/vr_se.vro se", std::string("kit-archive: cannot write out/vr_se.vro") + kNoFolder, "out"},
      {"compile -o out _start.s", std::string("_start.s: cannot write out/_start.CMP") + kNoFolder, "out"},
      {"build -o out/vr_scr.vro _start.s", std::string("varo-tool build: cannot write out/vr_scr.vro") + kNoFolder, "out"},
      {"wady tone.wav -o out/M01", std::string("wady: cannot write out/M01") + kNoFolder, "out"},
      {"image pic.png -o out/BG01", std::string("image: cannot write out/BG01") + kNoFolder, "out"},
      {"unpack vr_gra.vro -o afile/out", std::string("varo-tool: cannot make the folder afile/out") + kNotFolder,
       "afile/out"},
      {"unpack vr_se.vro -o afile/out", std::string("varo-tool: cannot make the folder afile/out") + kNotFolder,
       "afile/out"},
      {"archive --kind picture -o afile/vr_gra.vro BG01",
       std::string("varo-tool: cannot write afile/vr_gra.vro") + kNotFolder, "afile/vr_gra.vro"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    ToolRun r = run(dir, row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/" + row.unwritten));
  }
}

// The engine finds a member by its name without regard to letter case (a file's name without its
// extension, upper-cased), and of two members of one name only the first: the second file's
// content would never show. Every packer refuses two inputs that give one member name, naming
// both, and leaves its output as it was; compile -o refuses two sources that would write one
// compiled file.
TEST(VaroToolArchive, TwoInputsOfOneMemberNameAreRefusedNamingBoth) {
  const std::string script = compiled("@BG X\n"), picture = engine_picture(2, 2, 0x40);
  std::string music;
  ASSERT_TRUE(vtool::encode_wady(vtool::make_sine(8000, 1, 0.1, 300, 6000), {}, music));
  const struct {
    std::vector<std::pair<std::string, std::string>> files;  // path, bytes
    std::string args, output;  // output: the file that must stay as it was
    int status;
    std::string err;
  } rows[] = {
      {{{"a/s05.s", "!V1=1\n"}, {"b/s05.s", "!V1=2\n"}}, "build -o vr_scr.vro a/s05.s b/s05.s", "vr_scr.vro", 1,
       "varo-tool build: a/s05.s and b/s05.s both make the member S05\n"},
      {{{"a/s05.s", "!V1=1\n"}}, "build -o vr_scr.vro a/s05.s a/s05.s", "vr_scr.vro", 1,
       "varo-tool build: a/s05.s is given twice: the member S05 would be packed twice\n"},
      // --changed would write the compiled files beside the sources: none is written either.
      {{{"a/s05.s", "!V1=1\n"}, {"b/S05.S", "!V1=2\n"}}, "build --changed -o vr_scr.vro a/s05.s b/S05.S",
       "a/s05.CMP", 1, "varo-tool build: a/s05.s and b/S05.S both make the member S05\n"},
      {{{"a/s05.s", "!V1=1\n"}, {"b/s06.s", "!V1=2\n"}}, "build -o vr_scr.vro a/s05.s b/s06.s", "", 0, ""},
      {{{"a/s05.CMP", script}, {"b/S05.CMP", script}}, "archive --kind script -o vr_scr.vro a/s05.CMP b/S05.CMP",
       "vr_scr.vro", 1, "varo-tool: a/s05.CMP and b/S05.CMP both make the member S05\n"},
      {{{"BGX", picture}, {"bgx", picture}}, "archive --kind picture -o vr_gra.vro BGX bgx", "vr_gra.vro", 1,
       "varo-tool: BGX and bgx both make the member BGX\n"},
      {{{"BGX", picture}, {"pics/bgx.vri", picture}}, "archive --kind picture -o vr_gra.vro BGX pics/bgx.vri",
       "vr_gra.vro", 1, "varo-tool: BGX and pics/bgx.vri both make the member BGX\n"},
      {{{"M01", music}, {"m01.wdy", music}}, "archive --kind music -o vr_bgm.vro M01 m01.wdy", "vr_bgm.vro", 1,
       "varo-tool: M01 and m01.wdy both make the member M01\n"},
      {{{"BGX", picture}, {"BGY", picture}}, "archive --kind picture -o vr_gra.vro BGX BGY", "", 0, ""},
      {{{"se/KANE.ogg", "a"}, {"se/kane.ogg", "b"}}, "kit-archive -o vr_se.vro se", "vr_se.vro", 1,
       "kit-archive: se/KANE.ogg and se/kane.ogg both make the member KANE.OGG\n"},
      {{{"se/Sub/A.ogg", "a"}, {"se/sub/a.OGG", "b"}}, "kit-archive -o vr_se.vro se/", "vr_se.vro", 1,
       "kit-archive: se/Sub/A.ogg and se/sub/a.OGG both make the member SUB/A.OGG\n"},
      {{{"se/Sub/A.ogg", "a"}, {"se/sub/B.ogg", "b"}}, "kit-archive -o vr_se.vro se", "", 0, ""},
      {{{"a/s05.s", "!V1=1\n"}, {"b/s05.s", "!V1=2\n"}}, "compile -o out a/s05.s b/s05.s", "out/s05.CMP", 1,
       "varo-tool compile: a/s05.s and b/s05.s both make out/s05.CMP\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const std::string dir = testsupport::make_temp_dir("tool");
    std::filesystem::create_directories(dir + "/out");
    for (const auto& [path, bytes] : row.files) {
      std::filesystem::create_directories(std::filesystem::path(dir + "/" + path).parent_path());
      ASSERT_TRUE(testsupport::write_file(dir + "/" + path, bytes));
    }
    if (!row.output.empty()) {
      ASSERT_TRUE(testsupport::write_file(dir + "/" + row.output, "the older file"));
    }
    const ToolRun r = run(dir, row.args);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
    if (!row.output.empty()) {
      EXPECT_EQ(testsupport::read_or_empty(dir + "/" + row.output), "the older file");
    }
  }
}

// A member name no script can name (the compiler drops blanks and tabs from a command's operands,
// "," and ":" separate them, ";;" begins a comment) is warned of by every packer, naming the member
// and what a command that names it reads, and packed all the same (a definition file may name
// it): status 0. Before, every row packed it without a word.
TEST(VaroToolArchive, MemberNamesNoScriptCanNameAreWarnedOfAndPacked) {
  const std::string picture = engine_picture(2, 2, 0x40);
  std::vector<uint8_t> px(2 * 2 * 4, 0x80), png;
  ASSERT_TRUE(encode_png(px.data(), 2, 2, 8, true, &png));
  const std::string blanks = " (the compiler drops blanks and tabs from a command's operands)\n";
  const std::string separators = " (\",\" and \":\" separate a command's operands)\n";
  const struct {
    std::string file, bytes;  // made before the command
    std::string args, output, err;
  } rows[] = {
      {"p.png", std::string(png.begin(), png.end()), "image p.png -o 'gra/BG 03'", "gra/BG 03",
       "image: warning: gra/BG 03 gives the member BG 03 when packed: no script can name it: a command that names "
       "it reads BG03" + blanks},
      {"gra/BG 03", picture, "archive --kind picture -o vr_gra.vro 'gra/BG 03'", "vr_gra.vro",
       "varo-tool: warning: member BG 03: no script can name it: a command that names it reads BG03" + blanks},
      {"gra/BG\t03", picture, "archive --kind picture -o vr_gra.vro 'gra/BG\t03'", "vr_gra.vro",
       "varo-tool: warning: member BG\t03: no script can name it: a command that names it reads BG03" + blanks},
      {"gra/A,B", picture, "archive --kind picture -o vr_gra.vro gra/A,B", "vr_gra.vro",
       "varo-tool: warning: member A,B: no script can name it: a command that names it reads A" + separators},
      {"gra/A:B", picture, "archive --kind picture -o vr_gra.vro gra/A:B", "vr_gra.vro",
       "varo-tool: warning: member A:B: no script can name it: a command that names it reads A" + separators},
      {"gra/A;;B", picture, "archive --kind picture -o vr_gra.vro 'gra/A;;B'", "vr_gra.vro",
       "varo-tool: warning: member A;;B: no script can name it: a command that names it reads A (\";;\" begins a "
       "comment)\n"},
      {"se/PO N.ogg", "a sound", "kit-archive -o vr_se.vro se", "vr_se.vro",
       "kit-archive: warning: member PO N.ogg: no script can name it: a command that names it reads PON.ogg" +
           blanks},
      {"se/sub/A,B.ogg", "a sound", "kit-archive -o vr_se.vro se", "vr_se.vro",
       "kit-archive: warning: member sub/A,B.ogg: no script can name it: a command that names it reads sub/A" +
           separators},
      {"my s.s", "!V1=1\n", "build -o vr_scr.vro 'my s.s'", "vr_scr.vro",
       "varo-tool build: warning: member MY S: no script can name it: a command that names it reads MYS" + blanks},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const std::string dir = testsupport::make_temp_dir("tool");
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + row.file).parent_path());
    std::filesystem::create_directories(dir + "/gra");
    ASSERT_TRUE(testsupport::write_file(dir + "/" + row.file, row.bytes));
    const ToolRun r = run(dir, row.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, row.err);
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + row.output));
  }
}

// An output named by a folder (-o ., -o out) is said to be one, by every command that writes a
// file, and the folder is left as it was. The game of the rows is made by the tools themselves.
TEST(VaroToolOutput, AnOutputThatIsAFolderIsSaidToBeOne) {
  const std::string dir = testsupport::make_temp_dir("tool");
  std::vector<uint8_t> px(2 * 2 * 4, 0x80), png;
  ASSERT_TRUE(encode_png(px.data(), 2, 2, 8, true, &png));
  ASSERT_TRUE(testsupport::write_file(dir + "/BG01.png", std::string(png.begin(), png.end())));
  ASSERT_TRUE(testsupport::write_file(dir + "/game.txt", "GameName = x\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/_start.s", "!V1=1\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/tone.wav", vtool::wav_bytes(vtool::make_sine(8000, 1, 0.1, 300, 6000))));
  std::filesystem::create_directories(dir + "/se");
  ASSERT_TRUE(testsupport::write_file(dir + "/se/KANE.ogg", "kane"));
  for (const char* made : {"config game.txt -o _CONFIG.VRO", "build -o vr_scr.vro _start.s", "image BG01.png -o BG01",
                           "archive --kind picture -o vr_gra.vro BG01"})
    ASSERT_EQ(run(dir, made).status, 0) << made;
  std::filesystem::create_directories(dir + "/out");
  std::filesystem::create_directories(dir + "/_start.CMP");
  std::filesystem::create_directories(dir + "/un/BG01");
  ASSERT_TRUE(testsupport::write_file(dir + "/out/keep", "kept"));
  const std::string kFolder = ": it is a folder, not a file\n";
  const struct {
    std::string args, err;
  } rows[] = {
      {"config game.txt -o out", "varo-tool: cannot write out" + kFolder},
      {"archive --kind picture -o out BG01", "varo-tool: cannot write out" + kFolder},
      {"build -o out _start.s", "varo-tool build: cannot write out" + kFolder},
      {"build -o . _start.s", "varo-tool build: cannot write ." + kFolder},
      {"compile -o . _start.s", "_start.s: cannot write ./_start.CMP" + kFolder},
      {"image BG01.png -o .", "image: cannot write ." + kFolder},
      {"image BG01.png -o out", "image: cannot write out" + kFolder},
      {"wady tone.wav -o out", "wady: cannot write out" + kFolder},
      {"kit-archive -o out se", "kit-archive: cannot write out" + kFolder},
      {"compose BG01 -o out", "varo-tool: cannot write out" + kFolder},
      {"unpack vr_gra.vro -o un", "varo-tool: cannot write un/BG01" + kFolder},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const ToolRun r = run(dir, row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/out"));
    EXPECT_EQ(testsupport::read_or_empty(dir + "/out/keep"), "kept");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/un/BG01"));
  }
}

}  // namespace
