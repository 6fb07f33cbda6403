// Effect objects: the command compiler, definitions, the machine and drawing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/engine_archive.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "engine_archive_writer.h"
#include "graphics/effect_objects.h"
#include "graphics/composer.h"
#include "graphics/message_layout.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "script_compiler.h"
#include "support/test_support.h"
#include "vro_image_encoder.h"

namespace {

constexpr int kW = 64, kH = 48;

// Formats n bytes as lowercase two-digit hex joined by single spaces with no leading or trailing
// space, so {0x01, 0xff} gives "01 ff" and n of 0 gives "". The 4-byte buffer holds a space, two
// digits and the terminator.
std::string hex(const uint8_t* p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
    s += b;
  }
  return s;
}

// A picture of w x h pixels; colour(x, y) gives 0xAARRGGBB.
template <typename F>
std::string picture(int w, int h, F colour) {
  // Four bytes per pixel, stored from 0xAARRGGBB in the order blue, green, red, alpha; the size is
  // computed in size_t so w * h * 4 is not done in int.
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      // Row-major: pixel (x, y) starts at byte (y * w + x) * 4.
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF, p[3] = c >> 24;
    }
  // The whole buffer goes to the encoder; the returned string is the encoded picture that
  // install() stores as an archive member.
  return vtool::encode_vro_image_best(px.data(), w, h);
}
std::string flat(int w, int h, uint32_t c) {
  // Every pixel gets the same colour c, alpha included.
  return picture(w, h, [c](int, int) { return c; });
}

// Colours without alpha: install() ORs 0xFF000000 in when it builds pictures, and at() returns
// pixels in this same 0xRRGGBB form, so a probe can compare against them directly.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;
// Sheet cells (4 x 2 of 4 x 4 pixels): colour of cell k.
uint32_t sheet_colour(int k) { return 0x100000u * static_cast<uint32_t>(k + 1) + 0x20u * static_cast<uint32_t>(k); }

// A headless kit of 64 x 48 and a game folder with "_object" (from a UTF-8 source whose first
// line is the data marker) and the test pictures.
class EffectObjects : public ::testing::Test {
 protected:
  // Engine state is reset, the headless host is selected and a 64 x 48, 32-bit mode is set before
  // kit_init; the test then works in a fresh temporary folder, so the archives that install()
  // writes by relative name land there.
  void SetUp() override {
    ResetEngineState();
    kit_select_host(KitHost::headless);
    set_graphics_mode(kW, kH, 32, 0);
    // A fatal assertion in SetUp skips the test body, so no test runs on a kit that failed to
    // start.
    ASSERT_EQ(kit_init(), 0);
    dir_ = testsupport::make_temp_dir("manpu");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // Effect objects are reset before the kit is ended; the temporary folder is left as it is.
  void TearDown() override {
    ResetManpu();
    kit_end();
  }

  // Writes the archives: "_OBJECT" (or another definition file name) and the pictures.
  void install(const std::string& object_source, const char* file = "_OBJECT",
               const std::string& start_source = "@END\n") {
    // The definition source is compiled as one script member named by file, and the start script
    // as "_START"; both go into vr_scr.vro.
    std::vector<vtool::ArchiveMemberInput> scripts;
    vtool::ScriptCompiler compiler;
    auto out = compiler.CompileScriptSource(utf8_to_sjis("#RULE_ETC\n" + object_source));
    ASSERT_FALSE(out.failed());
    scripts.push_back({file, out.image, 0});
    auto start = compiler.CompileScriptSource(utf8_to_sjis(start_source));
    ASSERT_FALSE(start.failed());
    scripts.push_back({"_START", start.image, 0});
    vtool::AssignScriptTags(scripts, 0);
    std::string bytes, error;
    ASSERT_TRUE(vtool::BuildEngineArchive(scripts, vtool::ArchiveLayout(), bytes, error));
    ASSERT_TRUE(testsupport::write_file("vr_scr.vro", bytes));

    std::vector<vtool::ArchiveMemberInput> pics;
    // Twelve pairs of flat 8 x 8 pictures, "A1".."A12" and "B01".."B12": 1, 2 and 3 are red, green
    // and blue, the rest grey 0x010101 * (i * 10), e.g. i = 12 gives 120 = 0x78, so 0x787878, the
    // colour the frames test expects of B12.
    for (int i = 1; i <= 12; ++i) {
      const uint32_t c = i == 1 ? kRed : i == 2 ? kGreen : i == 3 ? kBlue : 0x010101u * static_cast<uint32_t>(i * 10);
      pics.push_back({"A" + std::to_string(i), flat(8, 8, 0xFF000000 | c), 0});
      char two[8];
      std::snprintf(two, sizeof two, "B%02d", i);
      pics.push_back({two, flat(8, 8, 0xFF000000 | c), 0});
    }
    // BAR is a white 16 x 4 bar for rotation probes; in SHEET, cell k = y / 4 * 4 + x / 4 over a 4
    // x 2 grid of 4 x 4 cells, e.g. pixel (13, 5) lies in cell 1 * 4 + 3 = 7.
    pics.push_back({"BAR", flat(16, 4, 0xFFFFFFFF), 0});
    pics.push_back({"SHEET", picture(16, 8, [](int x, int y) { return 0xFF000000 | sheet_colour(y / 4 * 4 + x / 4); }), 0});
    vtool::ArchiveLayout layout;
    // The picture archive is built with kind_digit '1' in place of the default layout used for the
    // script archive.
    layout.kind_digit = '1';
    ASSERT_TRUE(vtool::BuildEngineArchive(pics, layout, bytes, error));
    ASSERT_TRUE(testsupport::write_file("vr_gra.vro", bytes));
    // Both archives are written before the engine reads its tables from the current folder; 0 is
    // success.
    ASSERT_EQ(LoadArchiveTables(), 0);
  }

  // Draws both layers on black and presents; the colour at a pixel.
  void draw(int layers = 3) {
    // The target is cleared to black, then bit 0 of layers draws layer 0 and bit 1 draws layer 1,
    // so 1 draws layer 0 only, 2 layer 1 only and 3 both, layer 0 first.
    clear_draw_target();
    if (layers & 1) DrawManpuLayer(0);
    if (layers & 2) DrawManpuLayer(1);
    present_frame();
  }
  // Reads the presented frame and rebuilds 0xRRGGBB from bytes 2, 1 and 0 of the pixel, dropping
  // the fourth byte; x and y must lie inside the presented width and height.
  uint32_t at(int x, int y) {
    int w = 0, h = 0;
    const auto& px = headless_presented_pixels(&w, &h);
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
  }
  // One StepManpu call per tick, n ticks in all.
  void steps(int n) {
    for (int i = 0; i < n; ++i) StepManpu();
  }

  std::string dir_;
};

// The result of one command: its bytes as hex() text, the compiler's return value and the reports
// it made.
struct Compiled {
  std::string bytes;
  bool ok = true;
  std::vector<ManpuMessage> messages;
};
// Each command gets a fresh buffer, and the buffer's message list points into the result, so
// reports made during the call end up in the returned value.
Compiled compile(const std::string& command) {
  ManpuProgramBuffer buf;
  Compiled c;
  buf.messages = &c.messages;
  c.ok = CompileManpuCommand(command, buf);
  c.bytes = hex(buf.bytes, buf.length);
  return c;
}

}  // namespace

// Each command text must compile with no report to exactly its bytes; two-byte values are stored
// low byte first, e.g. "X300" gives "04 2c 01" since 300 = 0x012c, and "X=-20" gives "04 ec ff"
// since -20 is 0xffec; spaces around a command are ignored and "" compiles to nothing.
TEST(ManpuCompiler, CommandsToBytes) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"3", "01 03"},          {"P7", "01 07"},          {"P+2", "02 02"},          {"P-1", "02 ff"},
      {"P>2", "03 02"},        {"P>", "03 00"},          {"X+5", "05 05 00"},       {"Y-3", "08 fd ff"},
      {"X?3", "06 0d"},        {"X=-20", "04 ec ff"},    {"X300", "04 2c 01"},      {"F=200", "0a c8"},
      {"F-16", "0b f0"},       {"R9", "0d 09"},          {"R?1", "0f 0b"},          {"M", "16 e8 03"},
      {"M+50", "17 32 00"},    {"M>4", "18 04"},         {"W", "10 00"},            {"W+3", "10 03"},
      {"T", "11 02"},          {"T5", "11 05"},          {"S>4", "1d 04"},          {"S2", "1d 02"},
      {"D?2", "28 02 00"},     {"D500", "28 f4 01"},     {"Q", "1c 00"},            {"Q1", "1c 01"},
      {"U0", "1b 00"},         {"RX5", "25 05"},         {"RX+1", "26 01"},         {"RX>1", "27 01"},
      {"RY128", "22 80"},      {"RY-2", "23 fe"},        {"RY?0", "24 0a"},         {"?1=5", "1e 01 05 00"},
      {"?1", "1e 01 00 00"},   {"?1+2", "1f 01 02 00"},  {"?1-300", "1f 01 d4 fe"}, {"?1>3", "20 01 03"},
      {"?2?4", "20 02 0e"},    {"E", "00"},              {"H", "19"},               {"~", "1a"},
      {"[3", "12 03 00"},      {"{", "14 00 00"},        {" P1 ", "01 01"},         {"", ""},
      {"#2,1,10,,>3,?4,-7", "21 02 01 00 0a 00 00 7d 1b 79 26 79 f9 ff"},
      {"#0,5", "21 00 05 00 00 7d 00 7d 00 7d 00 7d 00 7d"},
      {"#9", "21 09 00 7d 00 7d 00 7d 00 7d 00 7d 00 7d"},
  };
  // The command text is streamed into each failure so a failing case can be found in the table.
  for (const auto& c : cases) {
    const Compiled r = compile(c.text);
    EXPECT_TRUE(r.ok) << c.text;
    EXPECT_TRUE(r.messages.empty()) << c.text;
    EXPECT_EQ(r.bytes, c.bytes) << c.text;
  }
}

// A command that does not compile is reported and stored as the end opcode 0.
TEST(ManpuCompiler, FaultsStoreTheEndOpcodeInTheirPlace) {
  // Unknown letters, missing or extra operands, trailing text and out-of-range numbers all fail,
  // each storing only the end opcode with one report that is marked stop and not error.
  const char* cases[] = {"Z5", "P1A", "X+", "X+-3", "P>12", "P>A", "?=5", "?A=1", "?12=5", "E5",
                         "H1", "]", "}", "#",  "#A,1", "#12,1", "#1,1,2,3,4,5,6,7", "#1,Q", "#1,>x",
                         "X5Y", "=5", "F*2"};
  for (const char* text : cases) {
    const Compiled r = compile(text);
    EXPECT_FALSE(r.ok) << text;
    EXPECT_EQ(r.bytes, "00") << text;
    ASSERT_EQ(r.messages.size(), 1u) << text;
    EXPECT_FALSE(r.messages[0].error) << text;
    EXPECT_TRUE(r.messages[0].stop) << text;
  }
}

// Values too wide for their field compile, are pinned to the field's range and are reported once,
// not as an error: "F+200" keeps 127 (7f), "P-200" keeps -128 (80), "X99999" keeps 32767 (ff 7f),
// "W-3" keeps 0, and the 40000 of "#0,40000" keeps 30000 (30 75).
TEST(ManpuCompiler, ValuesWiderThanTheirBytesAreKeptInRangeAndReported) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"F+200", "0b 7f"}, {"P300", "01 ff"}, {"P-200", "02 80"}, {"X99999", "04 ff 7f"},
      {"W-3", "10 00"},   {"#0,40000", "21 00 30 75 00 7d 00 7d 00 7d 00 7d 00 7d"},
  };
  for (const auto& c : cases) {
    const Compiled r = compile(c.text);
    EXPECT_TRUE(r.ok) << c.text;
    EXPECT_EQ(r.bytes, c.bytes) << c.text;
    ASSERT_EQ(r.messages.size(), 1u) << c.text;
    EXPECT_FALSE(r.messages[0].error) << c.text;
  }
}

// Each loop end stores the offset just after its start: "[3" sits at offsets 2..4, so "]" stores 5
// ("13 05 00"); "{2" sits at 7..9, so "}" stores 10 ("15 0a 00").
TEST(ManpuCompiler, LoopEndsTakeThePositionAfterTheirStart) {
  ManpuProgramBuffer buf;
  for (const char* c : {"P1", "[3", "P2", "{2", "X+1", "}", "]"}) ASSERT_TRUE(CompileManpuCommand(c, buf)) << c;
  EXPECT_EQ(hex(buf.bytes, buf.length), "01 01 12 03 00 01 02 14 02 00 05 01 00 15 0a 00 13 05 00");
}

// The definition lines run from ":ONE" to "@END"; ":TWO" after it is a separate definition looked
// up further down.
TEST(ManpuCompiler, DefinitionLinesAndLimits) {
  std::vector<std::string> lines = {"#RULE_ETC", ":ONE", "GRA_C:A,5", "TYPE:FACE,BACK,DEVOTE", "SE:PON,PAN",
                                    "TABLE1R:1,2,3", "TABLE2S,4,5", "TABLE:9", "CHAIN:TWO", "X+5,Y-3",
                                    "#2,1,,,,,", "@END", ":TWO", "GRA_C:B,12", "P1"};
  // The name "one" finds ":ONE", so the lookup ignores case; the third argument is the skip flag,
  // false here so a ":$" variant is not chosen.
  ManpuDefinition d = CompileManpuDefinition(lines, "one", false);
  ASSERT_TRUE(d.found);
  EXPECT_FALSE(d.failed());
  // "GRA_C:A,5" names five frames "A1".."A5"; the TYPE words FACE, BACK and DEVOTE set anchors
  // {1}, back and wait_kind 1.
  EXPECT_EQ(d.frames.names, (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5"}));
  EXPECT_EQ(d.anchors, std::vector<int>{1});
  EXPECT_TRUE(d.back);
  EXPECT_EQ(d.wait_kind, 1);
  EXPECT_EQ(d.sounds, (std::vector<std::string>{"PON", "PAN"}));
  ASSERT_TRUE(d.table_set[1]);
  // "TABLE1R:1,2,3" holds 1, 2, 3, 2 with loop point 0, a mirror of the list; "TABLE2S" holds 2
  // values with loop point 1, and plain "TABLE:" fills table 0.
  EXPECT_EQ(d.tables[1].length, 4);
  EXPECT_EQ(std::vector<int>(d.tables[1].values, d.tables[1].values + 4), (std::vector<int>{1, 2, 3, 2}));
  EXPECT_EQ(d.tables[1].loop_point, 0);
  EXPECT_EQ(d.tables[2].length, 2);
  EXPECT_EQ(d.tables[2].loop_point, 1);
  EXPECT_TRUE(d.table_set[0]);
  EXPECT_EQ(d.tables[0].values[0], 9);
  EXPECT_EQ(d.chain, "TWO");
  // The two command lines compile in order; the six empty "#" fields after 2 and 1 each hold "00
  // 7d", and the end opcode follows.
  EXPECT_EQ(hex(d.program.bytes, d.program.length), "05 05 00 08 fd ff 21 02 01 00 00 7d 00 7d 00 7d 00 7d 00 7d 00");

  d = CompileManpuDefinition(lines, "TWO", false);
  // Twelve frames are named with two digits, "B01".."B12".
  ASSERT_EQ(d.frames.names.size(), 12u);
  EXPECT_EQ(d.frames.names[0], "B01");
  EXPECT_EQ(d.frames.names[11], "B12");

  // 255 frames at most; a sheet of 0 columns is refused; 1000 program bytes with the end kept.
  std::string many = "GRA:";
  // 300 names ask for more than the 255 frames kept.
  for (int i = 0; i < 300; ++i) many += "P,";
  std::string program;
  // 600 "X1" commands of 3 bytes each need 1800 bytes; the program is cut at 1000, so commands
  // 0..332 fill bytes 0..998 and byte 999 holds the end opcode.
  for (int i = 0; i < 600; ++i) program += "X1,";
  // Both frame lines ask for more than 255 frames, and each cut makes a report, as does the cut
  // program: three in all, and none refuses the definition.
  d = CompileManpuDefinition({":BIG", many, "GRA_C:A,999", program}, "BIG", false);
  EXPECT_FALSE(d.failed());
  EXPECT_EQ(d.frames.count, 255);
  EXPECT_EQ(d.program.length, 1000);
  EXPECT_EQ(d.program.bytes[996], 0x04);  // the last whole "X1"
  EXPECT_EQ(d.program.bytes[999], 0x00);
  EXPECT_EQ(d.messages.size(), 3u);  // two frame lines cut, the program cut

  for (const char* bad : {"GRA_S:SHEET,0,2", "GRA_S:SHEET,4", "GRA_C:A,0", "GRA_C:,3", "GRA:", "GRA_C:A,-$3",
                          "GRA_C:A,X", "TABLE1X:1"}) {
    d = CompileManpuDefinition({":BAD", bad}, "BAD", false);
    EXPECT_TRUE(d.failed()) << bad;
    ASSERT_FALSE(d.messages.empty()) << bad;
    EXPECT_EQ(d.messages[0].line, 1) << bad;
  }
  // A name with no ":" line gives found false.
  EXPECT_FALSE(CompileManpuDefinition(lines, "THREE", false).found);

  // A bad command does not refuse its definition: the end opcode stands in its place, the
  // commands after it are compiled, and the message keeps the command's line.
  d = CompileManpuDefinition({":BAD", "GRA_C:A,1", "P1,Z,X5", "Y2"}, "BAD", false);
  EXPECT_FALSE(d.failed());
  EXPECT_EQ(hex(d.program.bytes, d.program.length), "01 01 00 04 05 00 07 02 00 00");
  ASSERT_EQ(d.messages.size(), 1u);
  EXPECT_TRUE(d.messages[0].stop);
  EXPECT_EQ(d.messages[0].line, 2);
}

// Numbers on definition lines are argument fields: an optional "-", "$" for hexadecimal, and
// text after the number ignored; a TYPE word the engine does not know is ignored.
TEST(ManpuCompiler, DefinitionNumbersAreArgumentFieldsAndUnknownTypeWordsAreIgnored) {
  // A frames value of -1 means the line sets no frames, so a count of 0 is expected.
  const struct {
    const char* line;
    int frames;                   // frame count, -1 none
    std::vector<int32_t> table3;  // values of table 3
  } cases[] = {
      {"GRA_C:A,$A", 10, {}},
      {"GRA_C:A,12PX", 12, {}},
      {"GRA_C:A, 3", 3, {}},
      {"GRA_S:SHEET,$4,2X", 8, {}},
      {"TABLE3:$10,-$20,7PX,-5, 9,$ff,ABC", -1, {16, -32, 7, -5, 9, 255, 0}},
      {"TABLE3:$FFFFFFFF,99999999999", -1, {-1, 1215752191}},
      {"TYPE:FACE,SHINY,BACK", -1, {}},
  };
  for (const auto& c : cases) {
    const ManpuDefinition d = CompileManpuDefinition({":N", c.line, "P1"}, "N", false);
    EXPECT_FALSE(d.failed()) << c.line;
    EXPECT_TRUE(d.messages.empty()) << c.line;
    EXPECT_EQ(d.frames.count, c.frames < 0 ? 0 : c.frames) << c.line;
    EXPECT_EQ(std::vector<int32_t>(d.tables[3].values, d.tables[3].values + d.tables[3].length), c.table3) << c.line;
  }
  // With no frame line the TYPE line still sets anchors and back; the unknown word SHINY leaves
  // both as FACE and BACK set them.
  const ManpuDefinition t = CompileManpuDefinition({":N", "TYPE:FACE,SHINY,BACK"}, "N", false);
  EXPECT_EQ(t.anchors, std::vector<int>{1});
  EXPECT_TRUE(t.back);
  // "$A" is read as 10, so the tenth frame is named "A10".
  EXPECT_EQ(CompileManpuDefinition({":N", "GRA_C:A,$A"}, "N", false).frames.names[9], "A10");
}

TEST(ManpuCompiler, SkipVariantOnlyWhileSkipping) {
  // ":$A" is the variant of ":A"; with the skip flag set it is chosen, and ":B", having no
  // variant, is chosen as it stands.
  const std::vector<std::string> lines = {":A", "P1", ":$A", "P2", ":B", "P3"};
  EXPECT_EQ(hex(CompileManpuDefinition(lines, "A", false).program.bytes, 3), "01 01 00");
  EXPECT_EQ(hex(CompileManpuDefinition(lines, "A", true).program.bytes, 3), "01 02 00");
  EXPECT_EQ(hex(CompileManpuDefinition(lines, "B", true).program.bytes, 3), "01 03 00");
}

// Four frame forms: a numbered run, a list with a name that has no picture, a 4 x 2 sheet and a
// run of 12 with two-digit names; the lower-case names passed to StartManpu find their
// definitions.
TEST_F(EffectObjects, FramesFromNumberedNamesListsAndSheets) {
  install(":C\nGRA_C:A,3\n:L\nGRA:A3,NONE,A1\n:S\nGRA_S:SHEET,4,2\n:Z\nGRA_C:B,12\n");
  StartManpu("c", 0, 0);
  StartManpu("l", 1, 0);
  StartManpu("s", 2, 0);
  StartManpu("z", 3, 0);
  // Reads the top-left pixel of frame k of a slot as 0xRRGGBB, or -1 when the frame has no graph.
  auto colour = [](int slot, int k) -> int64_t {
    const ManpuFrame& f = ManpuSlot[slot].frames[static_cast<size_t>(k)];
    if (f.graph < 0) return -1;
    const uint8_t* p = get_graph_pixels(f.graph);
    return static_cast<int64_t>(p[2]) << 16 | p[1] << 8 | p[0];
  };
  ASSERT_EQ(ManpuSlot[0].frames.size(), 3u);
  EXPECT_EQ(colour(0, 0), kRed);
  EXPECT_EQ(colour(0, 2), kBlue);
  ASSERT_EQ(ManpuSlot[1].frames.size(), 3u);
  EXPECT_EQ(colour(1, 0), kBlue);
  EXPECT_EQ(colour(1, 1), -1);  // a missing picture is an empty frame
  EXPECT_EQ(colour(1, 2), kRed);
  ASSERT_EQ(ManpuSlot[2].frames.size(), 8u);
  // Sheet frames are cut in row order, each 4 pixels wide, so frame k shows cell k.
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(colour(2, k), sheet_colour(k)) << k;
    EXPECT_EQ(ManpuSlot[2].frames[static_cast<size_t>(k)].width, 4);
  }
  EXPECT_EQ(ManpuSlot[3].frames.size(), 12u);
  EXPECT_EQ(colour(3, 11), 0x787878);
  // State 1 after a start is a running object.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ManpuSlot[i].state, 1);
  // The stored names take the definition's spelling "S", not the "s" that was asked for.
  EXPECT_EQ(ManpuNames[2], "S");
  EXPECT_EQ(ManpuPrevNames[2], "S");
}

// Every machine command as a small program: the state and the pixels after some steps. The
// objects are anchored at (0, 0) ("ABS"); frames: A1 red, A2 green, A3 blue (8 x 8), BAR a
// white 16 x 4 bar.
TEST_F(EffectObjects, EveryCommandInSmallPrograms) {
  // A pixel to read after drawing and the colour it must have.
  struct Probe {
    int x, y;
    uint32_t colour;
  };
  // One case: its definition lines, the steps run before drawing, the probes, and the layer bits
  // passed to draw().
  struct Case {
    const char* lines;  // the definition's lines after its TYPE line
    int steps;
    std::vector<Probe> probes;
    int layers = 3;
  };
  const std::vector<Case> cases = {
      {"GRA_C:A,3\nX32,Y24,P1,H", 1, {{32, 24, kRed}, {28, 20, kRed}, {35, 27, kRed}, {27, 24, kBlack}, {36, 24, kBlack}}},
      {"GRA_C:A,3\nX32,Y24,P1,P2,P3,H", 1, {{32, 24, kRed}}},
      {"GRA_C:A,3\nX32,Y24,P1,P2,P3,H", 3, {{32, 24, kGreen}}},
      {"GRA_C:A,3\nX32,Y24,P1,P+2,H", 3, {{32, 24, kBlue}}},
      {"GRA_C:A,3\nTABLE0:3,1\nX32,Y24,P>0,P>0,H", 3, {{32, 24, kRed}}},
      {"GRA_C:A,3\nX20,Y24,X+10,Y-4,P1,H", 1, {{30, 20, kRed}, {30, 25, kBlack}}},
      {"GRA_C:A,3\nTABLE3:11,12\nX>3,Y>3,P1,H", 1, {{11, 12, kRed}, {16, 12, kBlack}}},
      {"GRA_C:A,3\n?4=40,X?4,Y20,P1,H", 1, {{40, 20, kRed}, {35, 20, kBlack}}},
      {"GRA_C:A,3\n?4=10,?4+30,X?4,Y20,P1,H", 1, {{40, 20, kRed}}},
      {"GRA_C:A,3\nTABLE2:33\n?4>2,X?4,Y20,P1,H", 1, {{33, 20, kRed}}},
      {"GRA_C:A,3\nX32,Y24,F128,P1,H", 1, {{32, 24, 0x800000}}},
      {"GRA_C:A,3\nX32,Y24,F128,F-64,P1,H", 1, {{32, 24, 0x400000}}},
      {"GRA_C:A,3\nX32,Y24,F=0,P1,H", 1, {{32, 24, kBlack}}},
      {"GRA:BAR\nX32,Y24,P1,H", 1, {{25, 24, kWhite}, {32, 19, kBlack}}},
      {"GRA:BAR\nX32,Y24,R64,P1,H", 1, {{32, 17, kWhite}, {25, 24, kBlack}}},
      {"GRA:BAR\nX32,Y24,R32,R+32,P1,H", 1, {{32, 17, kWhite}, {25, 24, kBlack}}},
      {"GRA_C:A,3\nX32,Y24,M2000,P1,H", 1, {{25, 17, kRed}, {38, 30, kRed}, {22, 24, kBlack}}},
      {"GRA_C:A,3\nX32,Y24,M500,M+1500,P1,H", 1, {{25, 17, kRed}}},
      {"GRA_C:A,3\nX32,Y24,P1,W5,P2,H", 5, {{32, 24, kRed}}},
      {"GRA_C:A,3\nX32,Y24,P1,W5,P2,H", 7, {{32, 24, kRed}}},
      {"GRA_C:A,3\nX32,Y24,P1,W5,P2,H", 8, {{32, 24, kGreen}}},
      {"GRA_C:A,3\nX32,Y24,T5,P1,P2,H", 5, {{32, 24, kRed}}},
      {"GRA_C:A,3\nX32,Y24,T5,P1,P2,H", 6, {{32, 24, kGreen}}},
      {"GRA_C:A,3\nX2,Y24,[3,X+10,],P1,H", 1, {{32, 24, kRed}, {22, 24, kBlack}}},
      {"GRA_C:A,3\nX2,Y24,{2,X+10,},P1,H", 1, {{22, 24, kRed}}},
      {"GRA_C:A,3\nX2,Y24,P1,[0,X+1,]", 5, {{8, 24, kRed}, {9, 24, kBlack}, {0, 24, kBlack}}},
      {"GRA_C:A,3\nX32,Y24,~,P1,H", 1, {{32, 24, kBlack}}},
      {"GRA_C:A,3\nX32,Y24,~,P1,H", 2, {{32, 24, kRed}}},
      {"GRA_C:A,3\nX32,Y24,P1,E", 1, {{32, 24, kRed}}},
      {"GRA_C:A,3\nX32,Y24,P1,E", 3, {{32, 24, kBlack}}},
      {"GRA_C:A,3\nX32,Y24,U0,P1,H", 1, {{32, 24, kBlack}}, 2},
      {"GRA_C:A,3\nX32,Y24,U0,P1,H", 1, {{32, 24, kRed}}, 1},
      {"GRA_C:A,3\nX32,Y24,P1,H", 1, {{32, 24, kBlack}}, 1},
      {"GRA_C:A,3\n#0,2,16,24,,,\n#1,3,48,24,128,,\nH", 1, {{16, 24, kGreen}, {48, 24, 0x000080}}},
      {"GRA_C:A,3\n#0,2,16,24,,2000,\nH", 1, {{9, 17, kGreen}, {7, 24, kBlack}}},
      {"GRA_C:A,3\nTABLE4:20\n?1=30\n#0,1,?1,>4,,,\nH", 1, {{30, 20, kRed}}},
      {"GRA_C:A,3\n#0,1,30,20,,,\n#0,,,,,,\n#0,40000,,,,,\nH", 1, {{30, 20, kBlack}}},
      {"GRA_C:A,3\nX32,Y24,RY128,P1,H", 1, {{32, 24, kGreen}}},
      {"GRA_C:A,3\nX32,Y24,RX128,P1,H", 1, {{32, 24, kGreen}}},
      {"GRA_C:A,3\nX32,Y24,RX128,RY128,P1,H", 1, {{32, 24, kRed}}},
      {"GRA_C:A,3\nX32,Y24,RY128,P3,H", 1, {{32, 24, kBlue}}},
      {"GRA_C:A,3\nX32,Y24,RY64,P1,H", 1, {{32, 24, kBlack}, {31, 24, kBlack}}},
      {"GRA_C:A,3\nX32,Y24,RY32,RY+32,P1,H", 1, {{32, 24, kBlack}}},
      {"GRA_C:A,3\nX32,Y24,RX64,P1,H", 1, {{32, 24, kBlack}}},
      {"GRA_C:A,3\nX32,Y24,RY16,P1,H", 1, {{32, 24, kRed}, {34, 24, kRed}}},
      {"GRA_C:A,3\nX32,Y24,D0,RY16,P1,H", 1, {{32, 24, kRed}}},
  };
  // Each case becomes definition ":C<i>" with a "TYPE:ABS" line put before its own lines.
  std::string source;
  for (size_t i = 0; i < cases.size(); ++i)
    source += ":C" + std::to_string(i) + "\nTYPE:ABS\n" + cases[i].lines + "\n";
  install(source);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Every slot is stopped and the shake record reset before each case, so nothing from the
    // previous case is drawn or carried over.
    StopManpu(-1);
    ShakeState = ShakeStateRecord();
    StartManpu("C" + std::to_string(i), 0, 0);
    // Refusing to start would make every probe of the case meaningless, so it stops the test.
    ASSERT_EQ(ManpuSlot[0].state, 1) << c.lines;
    steps(c.steps);
    draw(c.layers);
    for (const Probe& p : c.probes)
      EXPECT_EQ(at(p.x, p.y), p.colour) << "case " << i << ": " << c.lines << " at " << p.x << "," << p.y;
  }
}

TEST_F(EffectObjects, TimingOfFramesWaitsAndFrameSkip) {
  // Each definition has a TYPE line, so each starts from the start values of the slot.
  install(":T\nTYPE:ABS\nGRA_C:A,3\nP1,P2,P3,H\n:T5\nTYPE:ABS\nGRA_C:A,3\nT5,P1,P2,H\n"
          ":W0\nTYPE:ABS\nGRA_C:A,3\nT3,W0,P2,H\n");
  // Starts the definition alone in slot 0 and records slot 0's frame after each of n steps,
  // setting FrameSkipTicks before every step.
  auto frames = [&](const char* name, int n, int skip) {
    StopManpu(-1);
    StartManpu(name, 0, 0);
    std::vector<int> seen;
    for (int i = 0; i < n; ++i) {
      FrameSkipTicks = skip;
      StepManpu();
      seen.push_back(ManpuSlot[0].frame);
    }
    return seen;
  };
  // Each frame is held for two steps by default: 1, 1, 2, 2, then 3 stays on the halt.
  EXPECT_EQ(frames("T", 7, 0), (std::vector<int>{1, 1, 2, 2, 3, 3, 3}));
  // T5 holds each frame for five steps.
  EXPECT_EQ(frames("T5", 11, 0), (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(frames("W0", 5, 0), (std::vector<int>{0, 0, 0, 2, 2}));
  // Three ticks a step land on ticks 3, 6 and 9 of the two-tick sequence above, that is frames 2,
  // 3 and 3.
  EXPECT_EQ(frames("T", 3, 2), (std::vector<int>{2, 3, 3}));  // three ticks a step
}

TEST_F(EffectObjects, LoopsCountAndEndlessLoopsGiveUpEachTick) {
  // L3 and NEST run their loops within one tick and halt; L0 loops without end; BAD has a second
  // "]" after its loop.
  install(":L3\nGRA_C:A,1\n[3,?0+1,],H\n:L0\nGRA_C:A,1\n[0,?0+1,]\n:NEST\nGRA_C:A,1\n[2,{3,?0+1,},],H\n"
          ":BAD\nGRA_C:A,1\n[2,P1,],]\n");
  StartManpu("L3", 0, 0);
  StartManpu("L0", 1, 0);
  StartManpu("NEST", 2, 0);
  StartManpu("BAD", 3, 0);
  steps(1);
  // The three turns of L3 all run in the first step, which also reaches the halt (state 2).
  EXPECT_EQ(ManpuSlot[0].variables[0], 3);
  EXPECT_EQ(ManpuSlot[0].state, 2);
  // The endless loop gives up after one turn each tick: 1 after one step, 5 after five.
  EXPECT_EQ(ManpuSlot[1].variables[0], 1);
  steps(4);
  EXPECT_EQ(ManpuSlot[1].variables[0], 5);
  // The nested loops run 2 * 3 = 6 times.
  EXPECT_EQ(ManpuSlot[2].variables[0], 6);
  EXPECT_EQ(ManpuSlot[2].state, 2);
  steps(20);
  EXPECT_EQ(ManpuSlot[3].state, 1);  // a second "]" after its loop ended loops without end, a turn a tick
}

TEST_F(EffectObjects, TableReadsWrapStopMirrorAndEmpty) {
  // Tables and program bytes are set directly on slot 0; each ManpuTableNext call reads the next
  // program byte as its source.
  ManpuState& s = ManpuSlot[0];
  s.tables[0].values[0] = 5, s.tables[0].values[1] = 6, s.tables[0].length = 2;
  s.tables[1].values[0] = 1, s.tables[1].values[1] = 2, s.tables[1].values[2] = 3;
  s.tables[1].length = 3, s.tables[1].loop_point = 2;
  s.variables[3] = -9;
  const uint8_t sources[] = {0, 0, 0, 1, 1, 1, 1, 7, 7, 13, 19, 20, 255};
  std::copy(std::begin(sources), std::end(sources), s.program);
  s.program_length = sizeof sources;
  std::vector<int> got;
  for (size_t i = 0; i < sizeof sources; ++i) got.push_back(ManpuTableNext(0));
  // Table 0 of length 2 wraps to its start: 5, 6, 5; table 1 reaches its end and repeats index 2
  // (its loop point): 1, 2, 3, 3; the empty table 7 gives 0 and keeps position 0; source 13 gives
  // variables[3], -9; sources 19, 20 and 255 give 0 here.
  EXPECT_EQ(got, (std::vector<int>{5, 6, 5, 1, 2, 3, 3, 0, 0, -9, 0, 0, 0}));
  EXPECT_EQ(s.tables[7].position, 0);
  EXPECT_EQ(ManpuTableNext(9), 0);  // no such slot
}

TEST_F(EffectObjects, OpcodesOutsideTheSetAndCountersPastTheProgram) {
  ManpuState& s = ManpuSlot[0];
  s.state = 1;
  // The loop end's operand is stored low byte first: 0x2710 is 10000.
  const uint8_t program[] = {41, 200, 19, 0x10, 0x27};  // unknown, unknown, loop end to 10000
  std::copy(std::begin(program), std::end(program), s.program);
  s.program_length = sizeof program;
  // An unknown opcode returns 2 and moves pc past its one byte.
  EXPECT_EQ(RunManpuInstruction(0), 2);
  EXPECT_EQ(s.pc, 1);
  EXPECT_EQ(RunManpuInstruction(0), 2);
  // A nonzero loop counter makes the loop end jump to its stored target and return 0.
  s.loop_counter[0] = 5;
  EXPECT_EQ(RunManpuInstruction(0), 0);
  EXPECT_EQ(s.pc, 10000);
  // With pc past program_length the instruction returns 3 and ends the slot (state 0); slots -1
  // and 5 return 3 as well.
  EXPECT_EQ(RunManpuInstruction(0), 3);  // past the program: the end
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(RunManpuInstruction(-1), 3);
  EXPECT_EQ(RunManpuInstruction(5), 3);
}

TEST_F(EffectObjects, ShakeSoundsVariablesTracksDepthAndLayer) {
  // Q runs its shake, sound, variable, track, depth and layer commands before halting; Q0 runs Q1,
  // Q0 and Q7 in turn in another slot.
  install(":Q\nGRA_C:A,1\nSE:PON\nQ1,S1,S2,S11,?9=7,?3-2\n#4,1,2,3,4,5,6\nD700,U0,H\n:Q0\nGRA_C:A,1\nQ1,Q0,Q7,H\n");
  StartManpu("Q", 0, 0);
  steps(1);
  EXPECT_EQ(ShakeState.mode, 4);
  EXPECT_EQ(ShakeState.amplitude, 5);
  EXPECT_EQ(ShakeState.count, 0);
  const ManpuState& s = ManpuSlot[0];
  EXPECT_EQ(s.variables[9], 7);
  // "?3-2" subtracts from an unset variable, giving -2.
  EXPECT_EQ(s.variables[3], -2);
  // The track's first field after its number sets frame 1 and its last sets rotation 6.
  EXPECT_EQ(s.tracks[4].frame, 1);
  EXPECT_EQ(s.tracks[4].rotation, 6);
  EXPECT_EQ(s.depth, 700);
  EXPECT_EQ(s.layer, 0);
  StartManpu("Q0", 1, 0);
  steps(1);
  // After the Q0 object's step the shake mode is 0.
  EXPECT_EQ(ShakeState.mode, 0);
}

TEST_F(EffectObjects, StartStopChainAndTheSameNameAgain) {
  install(":ONE\nTYPE:ABS\nGRA_C:A,2\nSE:PON,PAN\nX10,P1,P2,E\nCHAIN:TWO\n:TWO\nGRA_C:A,3\nP3,H\n"
          ":CONT\nTYPE:CONT\nX+5,H\n:CONTSE\nTYPE:CONT\nSE:DON\nH\n:CONTGRA\nTYPE:CONT\nGRA_C:A,1\nH\n"
          ":THREE\nGRA_C:A,1\nTYPE:ABS\nH\n:FOUR\nTYPE:ABS\nGRA_C:A,3\nH\n");
  // The definition is found from the lower-case name; ONE counts as one frame after one step.
  StartManpu("one", 0, 0);
  steps(1);
  EXPECT_EQ(ManpuSlot[0].frame, 1);
  StartManpu("ONE", 0, 0);  // the same name leaves it running
  steps(2);
  EXPECT_EQ(ManpuSlot[0].frame, 2);
  // At E the slot ends and CHAIN:TWO starts TWO in the same slot, with TWO's three frames.
  steps(2);  // the end: TWO starts in its place
  EXPECT_EQ(ManpuNames[0], "TWO");
  EXPECT_EQ(ManpuSlot[0].frames.size(), 3u);
  steps(1);
  EXPECT_EQ(ManpuSlot[0].frame, 3);
  // Without a TYPE line a definition goes on from the slot's picture state; a frame line after
  // a TYPE line starts from the start values (the frame line before it does not).
  EXPECT_EQ(ManpuSlot[0].x, 10);
  EXPECT_EQ(ManpuSlot[0].sound_names[0], "");
  // Slot 0 is stopped so that "three" starts afresh.
  StopManpu(0);
  StartManpu("three", 0, 0);
  // THREE has its frame line before TYPE:ABS, so x and frame stay as TWO left them while its one
  // frame replaces the three; FOUR, with the frame line after TYPE, resets them to 0.
  EXPECT_EQ(ManpuSlot[0].x, 10);
  EXPECT_EQ(ManpuSlot[0].frame, 3);
  EXPECT_EQ(ManpuSlot[0].frames.size(), 1u);
  StartManpu("four", 0, 0);
  EXPECT_EQ(ManpuSlot[0].x, 0);
  EXPECT_EQ(ManpuSlot[0].frame, 0);
  EXPECT_EQ(ManpuSlot[0].frames.size(), 3u);
  StartManpu("two", 0, 0);
  steps(1);

  // "" stops a slot and starts its chain; a continuation keeps the frames and the place.
  StartManpu("one", 1, 0);
  steps(1);
  StartManpu("cont", 1, 0);
  // TYPE:CONT has no frame line here, so ONE's two frames stay; X+5 moves on from ONE's X10 to 15.
  EXPECT_EQ(ManpuSlot[1].frames.size(), 2u);
  steps(1);
  EXPECT_EQ(ManpuSlot[1].x, 15);
  EXPECT_EQ(ManpuPrevNames[1], "ONE");
  EXPECT_EQ(ManpuNames[1], "CONT");
  // A continuation keeps the slot's sounds unless it has an SE line; its frame line does not
  // reset the slot.
  EXPECT_EQ(ManpuSlot[1].sound_names[0], "PON");
  EXPECT_EQ(ManpuSlot[1].sound_names[1], "PAN");
  StartManpu("contse", 1, 0);
  EXPECT_EQ(ManpuSlot[1].sound_names[0], "DON");
  EXPECT_EQ(ManpuSlot[1].sound_names[1], "");
  // CONTGRA's frame line replaces the frames, but the place and the sounds set by CONTSE stay.
  StartManpu("contgra", 1, 0);
  EXPECT_EQ(ManpuSlot[1].sound_names[0], "DON");
  EXPECT_EQ(ManpuSlot[1].frames.size(), 1u);
  EXPECT_EQ(ManpuSlot[1].x, 15);
  // An empty name stops the slot and clears its frames and name.
  StartManpu("", 1, 0);
  EXPECT_EQ(ManpuSlot[1].state, 0);
  EXPECT_TRUE(ManpuSlot[1].frames.empty());
  EXPECT_EQ(ManpuNames[1], "");

  // A missing definition and a slot outside 0..4 change nothing.
  StartManpu("NOTHERE", 0, 0);
  EXPECT_EQ(ManpuNames[0], "TWO");
  StartManpu("one", 7, 0);
  StartManpu("one", -1, 0);
  // Slot 0 still halted (state 2) shows none of the calls above touched it.
  StopManpu(9);
  EXPECT_EQ(ManpuSlot[0].state, 2);
  // -1 stops all slots; the loop checks each of them.
  StopManpu(-1);
  for (const auto& s : ManpuSlot) EXPECT_EQ(s.state, 0);
  EXPECT_EQ(ManpuNames[0], "");
}

TEST_F(EffectObjects, ClickAndDevoteWaits) {
  install(":CLICK\nTYPE:CLICK\nGRA_C:A,1\nP1,W100,P1,W100,E\n:DEVOTE\nTYPE:DEVOTE,ABS\nGRA_C:A,1\nX32,Y24,P1,W3,H\n"
          ":LONG\nTYPE:DEVOTE\nGRA_C:A,1\n[0,P1,]\n");
  // Starting a CLICK object sets the script wait to 2 and asks for a yield; FinishManpuWaits
  // clears the wait and ends the object.
  StartManpu("click", 0, 0);
  EXPECT_EQ(EffectObjectWait, 2);
  EXPECT_EQ(YieldRequest, 1);
  FinishManpuWaits();
  EXPECT_EQ(EffectObjectWait, 0);
  EXPECT_EQ(ManpuSlot[0].state, 0);

  // The yield request is cleared by hand so the next start can be seen to set it again.
  YieldRequest = 0;
  StartManpu("devote", 1, 0);
  EXPECT_EQ(EffectObjectWait, 1);
  EXPECT_EQ(YieldRequest, 1);
  // P1 and W3 keep the DEVOTE object waiting through five steps; the halt on the sixth clears the
  // wait.
  steps(5);
  EXPECT_EQ(EffectObjectWait, 1);
  steps(1);
  EXPECT_EQ(EffectObjectWait, 0);  // the halt releases the script
  EXPECT_EQ(ManpuSlot[1].state, 2);
  // A halted object is drawn, not stepped.
  const int32_t pc = ManpuSlot[1].pc;
  steps(3);
  EXPECT_EQ(ManpuSlot[1].pc, pc);
  EXPECT_EQ(ManpuSlot[1].state, 2);
  draw();
  // The halted object is still drawn: A1 centred on (32, 24) covers 28..35, so (36, 24) is black.
  EXPECT_EQ(at(32, 24), kRed);
  EXPECT_EQ(at(28, 20), kRed);
  EXPECT_EQ(at(36, 24), kBlack);

  // Run to end, as a loaded game restarts its objects: bounded by 1000 passes.
  StartManpu("long", 2, 1);
  EXPECT_EQ(EffectObjectWait, 1);
  EXPECT_EQ(ManpuSlot[2].state, 1);
  StartManpu("devote", 3, 1);
  EXPECT_EQ(ManpuSlot[3].state, 2);
  EXPECT_EQ(EffectObjectWait, 0);
}

// A command that does not compile ends the object at its place: the object runs up to it. A
// definition line that cannot be read (no frames) keeps the definition from starting.
TEST_F(EffectObjects, ABadCommandEndsTheObjectThereAndBadDefinitionLinesRefuseIt) {
  // Line 1 of the source is the data marker that install() puts first. Comments, blank lines
  // and ";" lines are not kept in the compiled file; the reports still name the source lines.
  install("// effect objects of the test\n"  // 2
          "\n"                                // 3
          ":GOOD\n"                           // 4
          "GRA_C:A,1\n"                       // 5
          "P1,H\n"                            // 6
          "\n"                                // 7
          "// a definition with a fault\n"    // 8
          ":BAD\n"                            // 9
          "TYPE:ABS   // at (0, 0)\n"         // 10
          "; an old note\n"                   // 11
          "GRA_C:A,1\n"                       // 12
          "\n"                                // 13
          "X32,Y24,P1,Z9,P1,H\n"              // 14
          ":CUT\n"                            // 15
          "GRA_C:A,1\n"                       // 16
          "\n"                                // 17
          "F+300,H\n"                         // 18
          ":NOFRAMES\n"                       // 19
          "GRA_C:A,0\n"                       // 20
          "P1,H\n");                          // 21
  // Reports are only logged with ErrorLogOn set.
  ErrorLogOn = 1;
  StartManpu("GOOD", 0, 0);
  // Starting BAD in slot 0 replaces GOOD, which made no report, so the one logged report is BAD's.
  StartManpu("BAD", 0, 0);
  EXPECT_EQ(ManpuNames[0], "BAD");
  EXPECT_EQ(ManpuSlot[0].state, 1);
  ASSERT_EQ(ErrorLog.size(), 1u);
  EXPECT_EQ(sjis_to_utf8(ErrorLog[0]),
            "_OBJECT(14): 漫符エラー: :BAD: unknown command \"Z9\": the object ends at this command");
  // The same report is kept as the last script error.
  EXPECT_EQ(LastScriptError, ErrorLog[0]);
  // It shows its frame, waits, and ends at the bad command (the halt after it is never reached).
  steps(1);
  draw();
  EXPECT_EQ(at(32, 24), kRed);
  // The four further steps end the wait after P1 and reach the end opcode in Z9's place, so the
  // second P1 and H never run and the slot is cleared.
  steps(4);
  EXPECT_EQ(ManpuSlot[0].state, 0);
  EXPECT_EQ(ManpuNames[0], "");
  draw();
  EXPECT_EQ(at(32, 24), kBlack);

  ErrorLog.clear();
  StartManpu("CUT", 1, 0);
  EXPECT_EQ(ManpuSlot[1].state, 1);
  ASSERT_EQ(ErrorLog.size(), 1u);
  EXPECT_EQ(sjis_to_utf8(ErrorLog[0]), "_OBJECT(18): 漫符エラー: :CUT: (cut) \"F+300\": the value is kept in -128..127");

  ErrorLog.clear();
  // A refused definition gives two reports, its frame line (20) and then its ":" line (19), and
  // leaves the slot empty.
  StartManpu("NOFRAMES", 2, 0);
  EXPECT_EQ(ManpuSlot[2].state, 0);
  EXPECT_EQ(ManpuNames[2], "");
  ASSERT_EQ(ErrorLog.size(), 2u);
  EXPECT_EQ(sjis_to_utf8(ErrorLog[0]),
            "_OBJECT(20): 漫符エラー: :NOFRAMES: GRA_C needs a picture name and a frame count above 0");
  EXPECT_EQ(sjis_to_utf8(ErrorLog[1]), "_OBJECT(19): 漫符エラー: :NOFRAMES: the definition has errors and is not started");
}

TEST_F(EffectObjects, TheManpuFileAndOnDemandFrames) {
  // The definitions go into "_MANPU" in place of "_OBJECT"; OFF_MEM leaves the frames unloaded at
  // the start.
  install(":OD\nTYPE:ABS,OFF_MEM\nGRA_C:A,3\nX32,Y24,P1,P3,H\n", "_MANPU");
  StartManpu("OD", 0, 0);
  ASSERT_EQ(ManpuSlot[0].frames.size(), 3u);
  EXPECT_EQ(ManpuSlot[0].frames[0].graph, -1);
  steps(1);
  draw();
  EXPECT_EQ(at(32, 24), kRed);
  // Drawing loaded frame 0's graph.
  EXPECT_GE(ManpuSlot[0].frames[0].graph, 0);
  steps(2);
  draw();
  EXPECT_EQ(at(32, 24), kBlue);
  // Moving to frame 3 drops frame 0's graph; on_demand_frame holds the frame number shown, 3.
  EXPECT_EQ(ManpuSlot[0].frames[0].graph, -1);  // one frame kept at a time
  EXPECT_EQ(ManpuSlot[0].on_demand_frame, 3);
}

TEST_F(EffectObjects, SkipVariantAndAbsoluteTracksAndScreenOffset) {
  install(":V\nTYPE:ABS\nGRA_C:A,3\nX32,Y24,P1,H\n:$V\nTYPE:ABS\nGRA_C:A,3\nX32,Y24,P2,H\n"
          ":A2\nTYPE:ABS,ABS2\nGRA_C:A,3\n#0,2,16,24,,,\nH\n");
  // The variant is chosen at the start: SkipActive is cleared again before the step, yet ":$V"
  // with P2 draws green.
  SkipActive = 1;
  StartManpu("V", 0, 0);
  SkipActive = 0;
  steps(1);
  draw();
  EXPECT_EQ(at(32, 24), kGreen);
  StopManpu(-1);
  StartManpu("A2", 0, 0);
  steps(1);
  // ABS2 places track 0's 8 x 8 frame with its top-left at (16, 24); the screen offset of (4, 2)
  // moves it to x 20..27, y 26..33, as the four probes check.
  ScreenOffsetX = 4;
  ScreenOffsetY = 2;
  draw();
  EXPECT_EQ(at(20, 26), kGreen);  // top-left at (16, 24) plus the offset
  EXPECT_EQ(at(19, 26), kBlack);
  EXPECT_EQ(at(27, 33), kGreen);
  EXPECT_EQ(at(28, 26), kBlack);
}

TEST_F(EffectObjects, RebuildAfterALostDevice) {
  install(":R\nTYPE:ABS\nGRA_C:A,1\nX32,Y24,P1,H\n");
  StartManpu("R", 0, 0);
  steps(1);
  // With every graph deleted the object draws nothing; RebuildManpuGraphs(-1) rebuilds the frames
  // of all slots, and the red frame shows again.
  delete_all_graphs();
  draw();
  EXPECT_EQ(at(32, 24), kBlack);
  RebuildManpuGraphs(-1);
  draw();
  EXPECT_EQ(at(32, 24), kRed);
}

// The MANPU and OBJECT commands start objects; a DEVOTE object holds the script until it halts.
TEST_F(EffectObjects, ScriptCommandsAndTheWaitTheInterpreterHonours) {
  // The start script starts FREE in slot 4, starts the DEVOTE object HOLD in slot 1, sets V10,
  // stops slot 4 with an empty name and sets V11.
  install(":HOLD\nTYPE:DEVOTE,ABS\nGRA_C:A,1\nP1,W3,H\n:FREE\nGRA_C:A,2\nP2,H\n", "_OBJECT",
          "@OBJECT FREE,4\n@MANPU HOLD,1\n!V10=5\n@MANPU ,4\n!V11=6\n@END\n");
  // GameMode is set before RunScript loads "_START"; 0 is success.
  GameMode = 1;
  ASSERT_EQ(RunScript("_START", 0), 0);
  RunScriptInstruction(0);
  EXPECT_EQ(ManpuNames[4], "FREE");
  RunScriptInstruction(0);
  EXPECT_EQ(ManpuNames[1], "HOLD");
  EXPECT_EQ(EffectObjectWait, 1);
  for (int i = 0; i < 3; ++i) {
    // The yield request left by the start is cleared before each try, and every try returns 1
    // without running "!V10=5" while the wait is set.
    YieldRequest = 0;
    EXPECT_EQ(RunScriptInstruction(0), 1);  // refused while the object holds the script
    StepManpu();
  }
  EXPECT_EQ(GetVariable(kVarVBase + 10), 0);
  // Three steps above and three here make six, the step on which HOLD's halt clears the wait, as
  // in the click and devote test.
  steps(3);
  EXPECT_EQ(EffectObjectWait, 0);
  // The three instructions left run in order: "!V10=5", "@MANPU ,4" and "!V11=6".
  for (int i = 0; i < 3; ++i) RunScriptInstruction(0);
  EXPECT_EQ(GetVariable(kVarVBase + 10), 5);
  EXPECT_EQ(GetVariable(kVarVBase + 11), 6);
  EXPECT_EQ(ManpuSlot[4].state, 0);  // "@MANPU ,4" stopped it
  EXPECT_EQ(ManpuSlot[1].state, 2);
}
