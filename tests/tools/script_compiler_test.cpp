// The script compiler: keyword operand layouts, line kinds, blocks and choices, data files,
// definitions and the errors that keep a file from being written.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "script/script_context.h"
#include "script/script_fixtures.h"
#include "config_writer.h"
#include "script_tool.h"
#include "support/test_support.h"

using scriptfix::compile;
using scriptfix::parse;
using scriptfix::records;

namespace {

std::vector<uint8_t> hex(const std::string& s) {
  std::vector<uint8_t> out;
  std::istringstream in(s);
  std::string b;
  while (in >> b) out.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
  return out;
}

std::string dump(const std::vector<uint8_t>& v) {
  std::string s;
  char buf[4];
  for (uint8_t b : v) {
    std::snprintf(buf, sizeof buf, "%02x ", b);
    s += buf;
  }
  return s;
}

// Runs varo-tool with args in a fresh folder that holds file with source, and checks its status,
// what it says on standard error and that written is there exactly when it succeeds.
void expect_tool_run(const std::string& file, const std::string& source, const std::string& args, int status,
                     const std::string& err, const std::string& written) {
  SCOPED_TRACE(args);
  const std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  const std::string dir = scriptfix::temp_dir("toolrun");
  ASSERT_TRUE(testsupport::write_file(dir + "/" + file, source));
  EXPECT_EQ(testsupport::shell_in(dir, "'" + tool + "' " + args), status);
  std::string said, out;
  ASSERT_TRUE(testsupport::read_file(dir + "/.err", said));
  EXPECT_EQ(said, err);
  EXPECT_EQ(testsupport::read_file(dir + "/" + written, out), status == 0);
}

// The warnings (one a line) of a script that holds line and defines the label L; the script
// compiles without an error and every warning is on that line and not fatal. A choice item stands
// in a choice block, an @IF or @LOOP without a command before its block.
std::string warnings_of_line(const std::string& line) {
  const std::string up = sjis_upper(line);
  const bool item = !line.empty() && line[0] == '<';
  const bool test = (up.rfind("@IF ", 0) == 0 || up.rfind("@LOOP", 0) == 0) && line.find_first_of("@!", 1) == std::string::npos;
  auto out = compile(std::string(item ? "*SELECT\n{\n" : "; line 0\n") + line + (item ? "\n}" : test ? "\n{\n}" : "") +
                     "\n:L\n");
  EXPECT_TRUE(out.errors.empty()) << sjis_to_utf8(out.errors.empty() ? "" : out.errors[0].message);
  std::string said;
  for (const auto& w : out.warnings) {
    said += (said.empty() ? "" : "\n") + sjis_to_utf8(w.message);
    EXPECT_EQ(w.line, item ? 2 : 1);
    EXPECT_FALSE(w.fatal);
  }
  return said;
}

struct KeywordRow {
  const char* line;
  const char* body;                   // opcode and operands, hex
  std::vector<std::string> strings;   // the string table
};

}  // namespace

TEST(ScriptCompiler, KeywordOperandLayouts) {
  const KeywordRow rows[] = {
      {"@BG pic,2", "10 02 00 00", {"PIC"}},
      {"@GRA pic", "10 01 00 00", {"PIC"}},
      {"@BGKEEP pic,0", "11 00 00 00", {"PIC"}},
      {"@SPR a,b,3", "12 03 02 00 00 01 00", {"A", "B"}},
      {"@SPR a,,c", "12 01 03 00 00 ff ff 01 00", {"A", "C"}},
      {"@CLRS 5", "13 05", {}},
      {"@CLRB", "13 01", {}},
      {"@CV v01:x", "14 00 00", {"V01:X"}},
      {"@SE boom", "15 00 00", {"BOOM"}},
      {"@SELOOP rain,3", "16 00 00 03", {"RAIN"}},
      {"@SEOFF 2", "17 02", {}},
      {"@SEOFF", "17 ff", {}},
      {"@XFADE x", "18", {}},
      {"@MUSIC -30", "19 e2 ff", {}},
      {"@JMP ep01:l2", "1a 00 00 00", {"EP01:L2"}},
      {"@CHAIN ep02", "1a 01 00 00", {"EP02"}},
      {"@CALL sub", "1b 00 00", {"SUB"}},
      {"@CALL2 sub", "6c 00 00", {"SUB"}},
      {"@GO top", "1c 00 00", {"TOP"}},
      {"@ELSE", "1e", {}},
      {"@END", "1f", {}},
      {"@RETURN", "1f", {}},
      {"@STOP", "20", {}},
      {"@SHAKE 1,20,300", "23 01 14 00 2c 01", {}},
      {"@WIN_OPEN 300", "24 2c 01", {}},
      {"@WIN_CLOSE 100", "25 64 00", {}},
      {"@SLEEP 500", "26 f4 01", {}},
      {"@UNTIL CV", "27 01", {}},
      {"@UNTIL SE", "27 02", {}},
      {"@UNTIL BGZ", "27 03", {}},
      {"@UNTIL", "27 00", {}},
      {"@GAMEINIT", "28", {}},
      {"@LOOP", "29 00 00 f5 00 00 ff", {}},
      {"@LOOP V1<3", "29 00 01 f9 eb 03 ff", {}},
      {"@BRING 1,2", "2b 01 02 01 02", {}},
      {"@BRING FAST,3", "2b 00 01 03", {}},
      {"@BRING SLOW", "2b 02 00", {}},
      {"@TITLE chapter one", "2c 00 00", {"CHAPTERONE"}},
      {"@SAVECTRL 2", "2d 02", {}},
      {"@MASK rule1", "2e 00 00", {"RULE1"}},
      {"@MAP field", "2f 00 00", {"FIELD"}},
      {"@DBG_MODE 1", "30 01", {}},
      {"@GAMECLR", "31", {}},
      {"@EXITGAME", "32", {}},
      {"@LOAD 3", "33 03", {}},
      {"@SETNAME who,2", "35 00 00 02", {"WHO"}},
      {"@CONFIG", "36", {}},
      {"@VIEWER 4", "37 04", {}},
      {"@OVR s0008,2", "38 02 00 00", {"S0008"}},
      {"@WATCH ON", "39 ff", {}},
      {"@WATCH OFF", "39 fe", {}},
      {"@WATCH 2,V5", "39 02 05 00", {}},
      {"@OBJ_SET 3,star,10,-2,1", "3b 03 00 00 0a 00 fe ff 01", {"STAR"}},
      {"@OBJ_DEL -1", "3c ff", {}},
      {"@OBJ_DEL 4", "3c 04", {}},
      {"@OBJ_IN 1,30,2,3,4", "3d 00 01 1e 00 02 00 03 00 04 00", {}},
      {"@OBJ_OUT 1,30", "3d 01 01 1e 00 00 00 00 00 00 00", {}},
      {"@OBJ_MOV 2,5,6,7,8", "3d 02 02 05 00 06 00 07 00 08 00", {}},
      {"@ANIM op", "41 00 00", {"OP"}},
      {"@MAINTENANCE 3", "42 03", {}},
      {"@BREAK", "43", {}},
      {"@MAKE_MASK 7", "44 07", {}},
      {"@TW_SET 1", "45 01", {}},
      {"@WEB www.Example.com/Page", "46 00 00", {"www.Example.com/Page"}},
      {"@FACE f01,0", "47 00 00 00", {"F01"}},
      {"@FACE f01", "47 01 00 00", {"F01"}},
      {"@FACE", "47 01 ff ff", {}},
      {"@VSYNC", "48", {}},
      {"@OBJ 1,V2,3", "49 03 3d d7 02 00 3f d7", {}},
      {"@OBJ 1,V2,3,S4", "49 04 3d d7 02 00 3f d7 0c cf", {}},
      {"@SPECIAL 9", "4a 09", {}},
      {"@SCROLL pic,1", "4b 00 00 01 01", {"PIC"}},
      {"@SCROLL pic,2,3", "4b 00 00 02 03", {"PIC"}},
      {"@ROLLMODE 1,400,2,30", "4c 01 90 01 02 00 1e", {}},
      {"@ROLLMODE 0", "4c 00 00 00 00 00 28", {}},
      {"@GRA_ENTRY cg01", "4d 00 00", {"CG01"}},
      {"@GAME", "4e", {}},
      {"@UPDATE 1000", "4f 89", {}},
      {"@IN_SPR 1,20,30", "50 01 14 00 1e 00 00 00", {}},
      {"@OUT_SPR 1,20", "51 01 14 00 00 00 00 00", {}},
      {"@MOV_SPR 2,5,6,7", "52 02 05 00 06 00 07 00", {}},
      {"@CLICK", "53", {}},
      {"@CLS", "54", {}},
      {"@POS_SPR 1,2,3,4", "55 01 02 00 03 00 04 00", {}},
      {"@MFADE 30,rule", "56 1e 00 00 00", {"RULE"}},
      {"@CHAR 2,girl,5,6", "57 02 00 00 05 00 06 00", {"GIRL"}},
      {"@DEL_CHAR -1", "58 ff", {}},
      {"@MEMCLR", "59", {}},
      {"@MULTI snd", "5a 00 00", {"SND"}},
      {"@CHG_TW win,1,2,3,4,5,6,7,8,9,10", "5b 00 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0a 00", {"WIN"}},
      {"@TW_MODE 2", "5c 02", {}},
      {"@TRANS_SPR 1,128", "5d 01 80", {}},
      {"@ZOOM_SPR 1,200,5", "5e 01 c8 00 05 00", {}},
      {"@DICT 3", "5f 03 00", {}},
      {"@SAVE_THMB th", "60 00 00", {"TH"}},
      {"@LPSEFO 500,2", "61 f4 01 02", {}},
      {"@BGZOOM 512,30,1,2", "63 00 02 1e 00 01 00 02 00", {}},
      {"@LPSEFI rain,500,1", "64 00 00 f4 01 01", {"RAIN"}},
      {"@LPSEXF rain,500", "65 00 00 f4 01", {"RAIN"}},
      {"@READFLAG 1,10,70000", "66 01 0a 00 00 00 70 11 01 00", {}},
      {"@SEENFLAG 1,cg1,cg9", "67 01 00 00 01 00", {"CG1", "CG9"}},
      {"@SET_SPR X,,200", "68 00 02 ff 7f c8 00", {}},
      {"@SET_SPR Y,1,2", "68 01 02 01 00 02 00", {}},
      {"@SET_SPR A,255", "68 02 01 ff 00", {}},
      {"@SET_SPR R", "68 03", {}},
      {"@SET_SPR 100,200", "68 00 02 64 00 c8 00", {}},
      {"@BG_ANIM !wave,2", "69 00 00 02 00", {"WAVE"}},
      {"@BG_ANIM wave", "69 00 00 01 01", {"WAVE"}},
      {"@BGCV off", "6a 00 00", {"OFF"}},
      {"@EXIT_KAISO", "6b", {}},
      {"@MANPU sweat,2", "6d 00 00 02", {"SWEAT"}},
      {"@OBJECT star,1", "6d 00 00 01", {"STAR"}},
      {"@SELTREE a:b", "6e 00 00", {"A:B"}},
      {"@FLAGSET F,1,5,1", "6f 01 01 00 05 00 01 00", {}},
      {"@FLAGSET V,1,2,$ffff", "6f 02 01 00 02 00 ff ff", {}},
      {"@FLAGSET X,1,1,1", "6f 00 01 00 01 00 01 00", {}},
      {"@FLAGSET2 S,10,1,-1,0", "70 03 03 00 0a 00 01 00 ff ff 00 00", {}},
      {"@FULLOPEN", "71", {}},
      {"@TITLEMODE 1", "73 01", {}},
      {"@TITLE X", "2c 00 00", {"X"}},
      {"@SYNC 100,T,face,2,3", "74 64 00 01 00 00 02 00 03 00", {"FACE"}},
      {"@SYNC 100,B,bg,5", "74 64 00 02 00 00 05 00", {"BG"}},
      {"@SYNC 100,B,bg,-1", "74 64 00 02 00 00 FF FF", {"BG"}},
      {"@SYNC 100,S,se", "74 64 00 03 00 00", {"SE"}},
      {"@SYNC 100,M,m,4", "74 64 00 04 00 00 04 00", {"M"}},
      {"@SYNC 100,F,f", "74 64 00 05 00 00", {"F"}},
      {"@SYNC 100,W", "74 64 00 06", {}},
      {"@SYNC 0,T,face", "74 00 00 00", {}},
      {"@SYNC 100", "74 64 00 00", {}},
      {"@SYNC 100,Z,x", "74 64 00 00", {}},
      {"*BG pic", "10 01 00 00", {"PIC"}},
      {"@bg  pic , 3 ", "10 03 00 00", {"PIC"}},
      {"@NOSUCH thing", "0e 00 00", {"NOSUCH THING"}},
  };
  for (const auto& row : rows) {
    auto out = compile(std::string(row.line) + "\n");
    auto im = parse(out.image);
    auto recs = records(im);
    ASSERT_GE(recs.size(), 2u) << row.line;
    EXPECT_EQ(dump(recs[0].body), dump(hex(row.body))) << row.line;
    EXPECT_EQ(im.strings, row.strings) << row.line;
    // Every script ends with the END record and the byte 0.
    EXPECT_EQ(recs.back().body, hex("1f")) << row.line;
    EXPECT_EQ(im.code.back(), 0) << row.line;
  }
}

TEST(ScriptCompiler, TransitionEncoding) {
  const std::pair<const char*, int> rows[] = {{"1000", 137}, {"30000", 255}, {"128", 128}, {"129", 128},
                                              {"0", 0},      {"", 1},        {"-5", 0}};
  for (const auto& [field, expected] : rows) {
    auto recs = records(parse(compile(std::string("@CLRS ") + field + "\n").image));
    EXPECT_EQ(recs[0].body[1], expected) << field;
  }
}

TEST(ScriptCompiler, UnknownCommandIsReportedAndKept) {
  auto out = compile("@FOO 1\n");
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_FALSE(out.failed());
  EXPECT_EQ(out.errors[0].line, 0);
  EXPECT_EQ(out.errors[0].message, "Syntax: @FOO 1 (unknown command FOO)");
}

// Text the compiler cannot turn into what its lines mean is reported on its line; the compiled
// file is still written, exactly as without the report.
TEST(ScriptCompiler, TextItCannotCompileIsReportedOnItsLine) {
  struct Row {
    const char* source;
    int line;
    const char* message;  // the start of the one message
    const char* body;     // the reported line's first record: opcode and operands, hex
  };
  const Row rows[] = {
      {"; c\n!V1=(3+\n", 1, "expression ends with an operator: V1=(3+", "06 00 01 f5 eb 03 ee ff"},
      {"!V1=3+\n", 0, "expression ends with an operator: V1=3+", "06 00 01 f5 eb 03 ee ff"},
      {"!V1=(3\n", 0, "expression has \"(\" without \")\": V1=(3", "06 00 01 f5 eb 03 ff"},
      {"@IF V1= @JMP X\n", 0, "expression ends with an operator: V1=", "1d 00 01 f5 ff"},
      {"@LOOP V2<\n{\n}\n", 0, "expression ends with an operator: V2<", "29 00 02 f9 ff"},
      {"*SELECT\n{\n<(V1>)item\n}\n", 2, "expression ends with an operator: V1>", "0a 00 00 00 01 f7 ff"},
      {"[C F80\n", 0, "text tag \"[\" without \"]\": [C F80", "01 00 00"},
      {"a[C F80]b[F 1\n", 0, "text tag \"[\" without \"]\": [F 1", "01 00 00"},
      {"*SELECT\n{\n<(V1=1 item\n}\n", 2, "choice item condition \"(\" without \")\": <(V1=1 item",
       "0a ff ff 00 01 f5 eb 01 ff"},
      {"*SELECT\n{\n\xe2\x97\x8f(V1=1 item\n}\n", 2, "choice item condition \"(\" without \")\": <(V1=1 item",
       "0a ff ff 00 01 f5 eb 01 ff"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    auto out = compile(row.source);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].line, row.line);
    EXPECT_EQ(out.errors[0].message, row.message);
    EXPECT_FALSE(out.failed());
    auto recs = records(parse(out.image));
    const auto first = std::find_if(recs.begin(), recs.end(), [&](const auto& r) { return r.line == row.line; });
    ASSERT_NE(first, recs.end());
    EXPECT_EQ(dump(first->body), dump(hex(row.body)));
  }
  // What the tokeniser reads whole, and closed tags and conditions, report nothing.
  for (const char* fine : {"!V1=-3\n", "!V1=(3+4)\n", "@IF (V1=1) @JMP X\n:X\n", "*SELECT\n{\n<(V1>2)item\n}\n",
                           "a[C F80]b[S 3]\n", "@SETNAME \"name\",1\n", "!V1=V2 ;; comment +\n",
                           "*SELECT\n{\n<item (with a bracket\n}\n"}) {
    SCOPED_TRACE(fine);
    EXPECT_TRUE(compile(fine).errors.empty());
  }
}

// A double quote means nothing to the compiler: one alone is kept in its text like any other
// character.
TEST(ScriptCompiler, ALoneQuoteIsAPlainCharacter) {
  const struct {
    const char* source;
    std::string text;
  } rows[] = {
      {"@TITLE 第\"一章\n", utf8_to_sjis("第\"一章")},
      {"@SETNAME \"name\n", "\"NAME"},
      {"\"Hello,\" she said. \"Bye\n", "\"Hello,\" she said. \"Bye"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    auto out = compile(row.source);
    EXPECT_TRUE(out.errors.empty());
    auto im = parse(out.image);
    ASSERT_FALSE(im.strings.empty());
    EXPECT_EQ(im.strings[0], row.text);
  }
}

// In a WEB command the "//" after the address's scheme belongs to the address; everywhere else
// "//" still starts a comment.
TEST(ScriptCompiler, WebKeepsTheSlashesOfItsAddress) {
  const struct {
    const char* source;
    std::vector<std::string> strings;
  } rows[] = {
      {"@WEB http://example.com/Page\n", {"http://example.com/Page"}},
      {"@WEB https://example.com/a // the home page\n", {"https://example.com/a"}},
      {"@web http://x.jp/;;cut\n", {"http://x.jp/"}},
      {"*WEB  svn+ssh://x.jp/r\n", {"svn+ssh://x.jp/r"}},
      {"@IF V1=1 @WEB http://x.jp/a\n", {"http://x.jp/a"}},
      {"@WEB www.x.jp//comment\n", {"www.x.jp"}},
      {"@WEB http://x.jp/a//b\n", {"http://x.jp/a"}},
      {"@SE boom // http://x.jp\n", {"BOOM"}},
      {"see http://x.jp\n", {"see http:"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    auto out = compile(row.source);
    EXPECT_TRUE(out.errors.empty());
    EXPECT_EQ(parse(out.image).strings, row.strings);
  }
}

// A number that the bytes of its operand cannot hold is reported on its line with the command's
// operands; the file is still written as the compiler makes it.
TEST(ScriptCompiler, NumbersOutsideTheirOperandAreReported) {
  const struct {
    const char* source;
    const char* message;  // empty: none
  } rows[] = {
      {"@SLEEP 99999", "operand 1 of SLEEP is 99999, outside -32768..32767 (@SLEEP ms)"},
      {"@SLEEP 32767", ""},
      {"@SLEEP -32768", ""},
      {"@SLEEP -32769", "operand 1 of SLEEP is -32769, outside -32768..32767 (@SLEEP ms)"},
      {"@SLEEP $FFFF", ""},
      {"@SLEEP $10000", "operand 1 of SLEEP is $10000, outside -32768..65535 (@SLEEP ms)"},
      {"@MUSIC 99999999999", "operand 1 of MUSIC is 99999999999, outside -32768..32767 (@MUSIC number (below 0: fade out))"},
      {"@LOAD 256", "operand 1 of LOAD is 256, outside 0..200 (@LOAD slot)"},
      {"@LOAD -1", "operand 1 of LOAD is -1, outside 0..200 (@LOAD slot)"},
      {"@LOAD 200", ""},
      {"@TRANS_SPR 1,300", "operand 2 of TRANS_SPR is 300, outside 0..255 (@TRANS_SPR slot,alpha)"},
      {"@SEOFF 256", "operand 1 of SEOFF is 256, outside 0..7 (@SEOFF [channel])"},
      {"@OBJ_DEL -1", ""},
      {"@DEL_CHAR -7", ""},
      {"@OBJ_DEL 256", "operand 1 of OBJ_DEL is 256, outside 0..31 (@OBJ_DEL slot)"},
      {"@SHAKE 1,40000,1", "operand 2 of SHAKE is 40000, outside -32768..32767 (@SHAKE mode,amplitude,duration)"},
      {"@IF V1=1 @SLEEP 40000", "operand 1 of SLEEP is 40000, outside -32768..32767 (@SLEEP ms)"},
      {"@FLAGSET V,1,2,-1", ""},
      {"@FLAGSET S,1,2,65535", ""},
      {"@FLAGSET V,1,70000,1", "operand 3 of FLAGSET is 70000, outside the V variables 0..9999 (@FLAGSET E|F|V|S,first,last,value)"},
      {"@FLAGSET V,1,2,65536", "operand 4 of FLAGSET is 65536, outside -32768..65535 (@FLAGSET E|F|V|S,first,last,value)"},
      {"@FLAGSET2 V,1,5,40000", "operand 4 of FLAGSET2 is 40000, outside -32768..32767 (@FLAGSET2 E|F|V|S,start,value[,value...])"},
      {"@READFLAG 1,0,2147483647", ""},
      {"@READFLAG 1,0,$FFFFFFFF", ""},
      {"@READFLAG 1,0,2147483648", "operand 3 of READFLAG is 2147483648, outside -2147483648..2147483647 (@READFLAG set,first,last)"},
      {"@SYNC 70000,W", "operand 1 of SYNC is 70000, outside 0..65535 (@SYNC ms,T|B|S|M|F|W[,...])"},
      {"@BRING 1,300", "operand 2 of BRING is 300, outside 0..255 (@BRING [FAST|SLOW,]step[,step...])"},
      {"@SET_SPR X,,40000", "operand 3 of SET_SPR is 40000, outside -32768..32767 (@SET_SPR X|Y|A,value[,value...] or R)"},
      {"@MAINTENANCE 300", "operand 1 of MAINTENANCE is 300, outside 0..255 (@MAINTENANCE value)"},
      {"@FACE f,300", "operand 2 of FACE is 300, outside 0..255 (@FACE picture[,transition])"},
      {"@ROLLMODE 1,0,0,256", "operand 4 of ROLLMODE is 256, outside 0..255 (@ROLLMODE on,x,speed,line height)"},
      {"@SCROLL p,1,256", "operand 3 of SCROLL is 256, outside 0..255 (@SCROLL picture,direction[,speed])"},
      {"@CHG_TW w,1,2,3,4,5,6,7,8,9,-40000",
       "operand 11 of CHG_TW is -40000, outside -32768..32767 (@CHG_TW picture,ten numbers)"},
      {"@CLRS 99999", ""},  // a transition number is stored in its own way
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    auto out = compile(std::string("; line 0\n") + row.source + "\n");
    EXPECT_FALSE(out.failed());
    if (!*row.message) {
      EXPECT_TRUE(out.errors.empty());
      continue;
    }
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].line, 1);
    EXPECT_EQ(out.errors[0].message, row.message);
  }
}

// A negative transition (which the byte would hold as 0, an instant change) and a slot, channel or
// name field outside what the engine holds (which it would skip at run time) are reported like a
// number that does not fit its operand; a slot that names every slot is none of them.
TEST(ScriptCompiler, NegativeTransitionsAndSlotsTheEngineDoesNotHoldAreReported) {
  const struct {
    const char* source;
    const char* message;  // empty: none
  } rows[] = {
      {"@BG BG01,-1", "operand 2 of BG is -1, below 0 (@BG picture[,transition])"},
      {"@BGKEEP BG01,-3", "operand 2 of BGKEEP is -3, below 0 (@BGKEEP picture[,transition])"},
      {"@BG BG01,0", ""},
      {"@CLRS -1", "operand 1 of CLRS is -1, below 0 (@CLRS [transition])"},
      {"@CLRB -$2", "operand 1 of CLRB is -$2, below 0 (@CLRB [transition])"},
      {"@UPDATE -5", "operand 1 of UPDATE is -5, below 0 (@UPDATE [transition])"},
      {"@UPDATE 30000", ""},
      {"@OVR X,-200", "operand 2 of OVR is -200, below 0 (@OVR picture[,transition])"},
      {"@OVR OFF", ""},
      {"@BG_ANIM U,-1", "operand 2 of BG_ANIM is -1, below 0 (@BG_ANIM [!]name[,transition])"},
      {"@BG_ANIM !U,1", ""},
      {"@SPR A,0,-1", "operand 3 of SPR is -1, below 0 (@SPR name[,name...][,transition])"},
      {"@SPR A,-,B,2", ""},  // "-" keeps a slot
      {"@FACE X,-1", "operand 2 of FACE is -1, below 0 (@FACE picture[,transition])"},
      {"@FACE X,0", ""},
      {"@SYNC 500,T,A,0,-1", ""},  // the voice-timed changes keep "no transition"
      {"@SYNC 500,B,A,-1", ""},
      {"@TRANS_SPR 255,1", "operand 1 of TRANS_SPR is 255, outside 0..39 (@TRANS_SPR slot,alpha)"},
      {"@TRANS_SPR 39,1", ""},
      {"@ZOOM_SPR 40,120", "operand 1 of ZOOM_SPR is 40, outside 0..39 (@ZOOM_SPR slot,zoom)"},
      {"@CHAR 255,X,0,0", "operand 1 of CHAR is 255, outside 0..39 (@CHAR slot,picture,x,y)"},
      {"@POS_SPR 40,0,0", "operand 1 of POS_SPR is 40, outside 0..39 (@POS_SPR slot,x,y,width)"},
      {"@POS_SPR 39,0,0", ""},
      {"@DEL_CHAR 40", "operand 1 of DEL_CHAR is 40, outside 0..39 (@DEL_CHAR slot)"},
      {"@DEL_CHAR 255", ""},
      {"@DEL_CHAR -1", ""},
      {"@IN_SPR 5,480,0,0", "operand 1 of IN_SPR is 5, outside 0..4 (@IN_SPR slot,frames,x,y)"},
      {"@OUT_SPR 5,480,0,0", "operand 1 of OUT_SPR is 5, outside 0..4 (@OUT_SPR slot,frames,x,y)"},
      {"@MOV_SPR 39,480,0,0", "operand 1 of MOV_SPR is 39, outside 0..4 (@MOV_SPR slot,frames,x,y)"},
      {"@MOV_SPR 4,480,0,0", ""},
      {"@OBJ_SET 255,X,0,0,0", "operand 1 of OBJ_SET is 255, outside 0..31 (@OBJ_SET slot,picture,x,y,flag)"},
      {"@OBJ_SET 31,X,0,0,0", ""},
      {"@OBJ_DEL 32", "operand 1 of OBJ_DEL is 32, outside 0..31 (@OBJ_DEL slot)"},
      {"@OBJ_DEL 255", ""},
      {"@OBJ_IN 32,0,0,0", "operand 1 of OBJ_IN is 32, outside 0..31 (@OBJ_IN slot,frames,x,y[,value])"},
      {"@OBJ_MOV 255,0,0,0", "operand 1 of OBJ_MOV is 255, outside 0..31 (@OBJ_MOV slot,frames,x,y[,value])"},
      {"@OBJ 255,1,2", "operand 1 of OBJ is 255, outside 0..31 (@OBJ object,variable,variable[,variable...])"},
      {"@OBJ 9999,1,2", "operand 1 of OBJ is 9999, outside 0..31 (@OBJ object,variable,variable[,variable...])"},
      {"@OBJ 31,1,2", ""},
      {"@OBJ V5,V6,V7", ""},  // a variable's value is checked when the command runs
      {"@MANPU X,255", "operand 2 of MANPU is 255, outside 0..4 (@MANPU name,slot)"},
      {"@OBJECT X,5", "operand 2 of OBJECT is 5, outside 0..4 (@OBJECT name,slot)"},
      {"@MANPU ,4", ""},
      {"@SETNAME X,255", "operand 2 of SETNAME is 255, outside 0..3 (@SETNAME text,field)"},
      {"@SETNAME X,3", ""},
      {"@LOAD 201", "operand 1 of LOAD is 201, outside 0..200 (@LOAD slot)"},
      {"@SELOOP X,255", "operand 2 of SELOOP is 255, outside 0..7 (@SELOOP sound,channel)"},
      {"@SELOOP X,7", ""},
      {"@SEOFF 8", "operand 1 of SEOFF is 8, outside 0..7 (@SEOFF [channel])"},
      {"@SEOFF 255", ""},
      {"@LPSEFO 0,8", "operand 2 of LPSEFO is 8, outside 0..7 (@LPSEFO ms,channel)"},
      {"@LPSEFI X,0,8", "operand 3 of LPSEFI is 8, outside 0..7 (@LPSEFI sound,ms,channel)"},
      {"@SYNC 500,T,A,5,0", "operand 4 of SYNC is 5, outside 0..4 (@SYNC ms,T|B|S|M|F|W[,...])"},
      {"@SYNC 500,M,A,5", "operand 4 of SYNC is 5, outside 0..4 (@SYNC ms,T|B|S|M|F|W[,...])"},
      {"@SYNC 500,M,A,4", ""},
      {"@IF V1=1 @CHAR 40,X,0,0", "operand 1 of CHAR is 40, outside 0..39 (@CHAR slot,picture,x,y)"},
      // A flag range names cells of its family: E0..E999, F0..F9999, V0..V9999, S0..S999.
      {"@FLAGSET F,10,20000,1", "operand 3 of FLAGSET is 20000, outside the F flags 0..9999 (@FLAGSET E|F|V|S,first,last,value)"},
      {"@FLAGSET F,10,9999,1", ""},
      {"@FLAGSET E,0,1000,1", "operand 3 of FLAGSET is 1000, outside the E flags 0..999 (@FLAGSET E|F|V|S,first,last,value)"},
      {"@FLAGSET E,0,999,0", ""},
      {"@FLAGSET e,1000,999,1", "operand 2 of FLAGSET is 1000, outside the E flags 0..999 (@FLAGSET E|F|V|S,first,last,value)"},
      {"@FLAGSET X,0,$3E8,1", "operand 3 of FLAGSET is $3E8, outside the E flags 0..999 (@FLAGSET E|F|V|S,first,last,value)"},
      {"@FLAGSET S,0,1000,5", "operand 3 of FLAGSET is 1000, outside the S cells 0..999 (@FLAGSET E|F|V|S,first,last,value)"},
      {"@FLAGSET S,999,999,5", ""},
      {"@FLAGSET V,-1,5,1", "operand 2 of FLAGSET is -1, outside the V variables 0..9999 (@FLAGSET E|F|V|S,first,last,value)"},
      {"@FLAGSET V,9999,9999,1", ""},
      {"@FLAGSET2 F,9998,1,0,1",
       "operand 2 of FLAGSET2 is 9998, whose 3 values run to 10000, outside the F flags 0..9999 (@FLAGSET2 E|F|V|S,start,value[,value...])"},
      {"@FLAGSET2 F,9997,1,0,1", ""},
      {"@FLAGSET2 S,1000,1", "operand 2 of FLAGSET2 is 1000, outside the S cells 0..999 (@FLAGSET2 E|F|V|S,start,value[,value...])"},
      {"@FLAGSET2 E,999,1", ""},
      {"@FLAGSET2 V,10000", "operand 2 of FLAGSET2 is 10000, outside the V variables 0..9999 (@FLAGSET2 E|F|V|S,start,value[,value...])"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    auto out = compile(std::string("; line 0\n") + row.source + "\n");
    EXPECT_FALSE(out.failed());
    if (!*row.message) {
      EXPECT_TRUE(out.errors.empty()) << out.errors[0].message;
      continue;
    }
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].line, 1);
    EXPECT_EQ(out.errors[0].message, row.message);
  }
}

// What compiles as the engine reads it but most likely not as the author meant it is a warning on
// its line: the file is the same as without the warning and nothing fails. Expressions are read
// by the tokeniser's rules (no precedence, two operands without an operator add, what names
// nothing is skipped, scanning ends at ")", "@" and "!"); the levels and modes that no command
// gives a meaning are kept.
TEST(ScriptCompiler, WhatIsBuiltButReadOtherwiseThanWrittenIsAWarning) {
  const struct {
    const char* source;
    const char* warnings;  // one a line; empty: none
  } rows[] = {
      {"!V3=0x10", "expression skips what it cannot read (\"x\"): V3=0x10"},
      {"!V1=1e5", "expression adds \"1\" and \"e5\", written without an operator between them: V1=1e5"},
      {"!V9=2>1", "assignment stores nothing (\">\" after \"=\" makes it a comparison): V9=2>1"},
      {"!V5=3 4", "expression adds \"3\" and \"4\", written without an operator between them: V5=3 4"},
      {"!V1 2=3", "expression adds \"V1\" and \"2\", written without an operator between them: V1 2=3"},
      {"!V1=$+1", "expression skips what it cannot read (\"$\"): V1=$+1"},
      {"!V1=1 ; note", "expression skips what it cannot read (\";\", \"note\"): V1=1 ; note"},
      {"!V1=２+1", "expression skips what it cannot read (\"２\"): V1=２+1"},
      {"!V1=1+a+b+c+h+k+m+z+2", "expression skips what it cannot read (\"a\", \"b\", \"c\", \"h\", \"k\", ...): V1=1+a+b+c+h+k+m+z+2"},
      {"!#COL=1",
       "expression skips what it cannot read (\"#COL\"): #COL=1\n"
       "assignment stores nothing (it does not begin with a variable): #COL=1"},
      {"@IF #COL=1 @GO L", "expression skips what it cannot read (\"#COL\"): #COL=1"},
      {"@IF V1=1 GO X", "expression skips what it cannot read (\"GO\", \"X\"): V1=1 GO X"},
      {"@LOOP V1<3 V2", "expression adds \"3\" and \"V2\", written without an operator between them: V1<3V2"},
      {"<(V1=1 x)item", "expression skips what it cannot read (\"x\"): V1=1 x"},
      {"!V1<>2", "assignment stores nothing (it has no \"=\"): V1<>2"},
      {"!V1", "assignment stores nothing (it has no \"=\"): V1"},
      {"!5=1", "assignment stores nothing (it does not begin with a variable): 5=1"},
      {"!V1=1&V2=2", "assignment stores nothing into its variable (\"&\" ends it): V1=1&V2=2"},
      {"!V1=2<=1", "assignment stores nothing (\"<=\" after \"=\" makes it a comparison): V1=2<=1"},
      {"@IF V1=1 !V9=2>1", "assignment stores nothing (\">\" after \"=\" makes it a comparison): V9=2>1"},
      {"!V4=V2*-1", "expression reads \"*-\" as \"-\" (an operator right after another replaces it): V4=V2*-1"},
      {"@IF V1/+2=3 @GO L", "expression reads \"/+\" as \"+\" (an operator right after another replaces it): V1/+2=3"},
      {"!V7=(3+4)*2", "expression ends at \")\" and does not read \"*2\": V7=(3+4)*2"},
      {"!V1=1 !V2=2", "expression ends at \"!\" and does not read \"!V2=2\": V1=1 !V2=2"},
      {"!V1=1 @SE X", "expression ends at \"@\" and does not read \"@SE X\": V1=1 @SE X"},
      {"@IF (V1=1) && (V2=2) @GO L", "expression ends at \")\" and does not read \"&& (V2=2)\": (V1=1) && (V2=2)"},
      {"@IF V1=1 !V2=3 @GO L", "expression ends at \"!\" and does not read \"!V2=3\": V1=1 !V2=3"},
      {"@SAVECTRL 4",
       "operand 1 of SAVECTRL is 4, not a save level (0 everything, 1 no saving, 2 no saving or loading, 3 neither "
       "nor the menus); built as it is (@SAVECTRL level)"},
      {"@SAVECTRL $FF",
       "operand 1 of SAVECTRL is $FF, not a save level (0 everything, 1 no saving, 2 no saving or loading, 3 neither "
       "nor the menus); built as it is (@SAVECTRL level)"},
      {"@TITLEMODE 4",
       "operand 1 of TITLEMODE is 4, not a title mode (0 starts play, 1 the title screen, 2 leaves play, 3 a closed "
       "screen); built as it is (@TITLEMODE mode)"},
      // What is read as it is written.
      {"!V1 = V2 + 3", ""},
      {"!v1=v2*$ff-Q10%7/B3", ""},
      {"!V1=-1", ""},
      {"!V1=V2-1", ""},
      {"@IF V1>-1 @GO L", ""},
      {"@IF V1=-1 && V2<>-2 @GO L", ""},
      {"!V1=2*[3+4]", ""},
      {"!V1=(3+4)", ""},
      {"!V1\t=\t1　+　2", ""},  // tabs and full-width blanks are blanks
      {"!V1=1 ;; a comment", ""},
      {"!V1=1 // a comment", ""},
      {"@IF V1=1 @GO L", ""},
      {"@IF (V1=1) @GO L", ""},
      {"@IF ((V1=1)) !V2=3", ""},
      {"@IF V1>=2 && V2<>3 || F12=1 @GO L", ""},
      {"@IF V1=1 !V2=3", ""},
      {"@IF V1=1", ""},
      {"@LOOP V10<3", ""},
      {"@LOOP (V10<3)", ""},
      {"<(V1=1)item", ""},
      {"<item", ""},
      {"@SAVECTRL 3", ""},
      {"@SAVECTRL 0", ""},
      {"@TITLEMODE 3", ""},
      {"@TITLEMODE 0", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(warnings_of_line(row.source), row.warnings);
  }
  // An operand the byte cannot hold is an error, and only that.
  auto out = compile("@SAVECTRL 300\n");
  EXPECT_EQ(out.errors.size(), 1u);
  EXPECT_TRUE(out.warnings.empty());
}

// An assignment stores what its cell holds: a V or L cell 16 bits, a flag 0 or 1 (an E flag is
// only set), a B cell nothing, a Q "cell" nothing; the evaluator's arithmetic wraps at 32 bits, and
// a number written beyond 32 bits is read as another. Where the value is a constant the warning
// names what is stored; a number the token cannot hold is named wherever it stands.
TEST(ScriptCompiler, ANumberItsCellCannotHoldSaysWhatIsStored) {
  const std::string wide = " (its numbers hold -2147483648..2147483647, in hexadecimal up to $FFFFFFFF): ";
  const struct {
    const char* source;
    std::string warnings;  // one a line; empty: none
  } rows[] = {
      {"!V3=70000", "V3 holds -32768..32767: 70000 is stored as 4464"},
      {"!V1=40000", "V1 holds -32768..32767: 40000 is stored as -25536"},
      {"!V1=-99999999999", "expression reads \"99999999999\" as 1215752191" + wide + "V1=-99999999999\n"
                           "V1 holds -32768..32767: -99999999999 is stored as 6145"},
      {"!V2=300*300", "V2 holds -32768..32767: 300*300 is stored as 24464"},
      {"!V2 = ( 70000 )", "V2 holds -32768..32767: 70000 is stored as 4464"},
      {"!V1=$10000", "V1 holds -32768..32767: $10000 is stored as 0"},
      {"!L5=-40000", "L5 holds -32768..32767: -40000 is stored as 25536"},
      {"!D1=2147483647+1", "D1 holds -2147483648..2147483647: 2147483647+1 is stored as -2147483648"},
      {"!D2=100000*100000", "D2 holds -2147483648..2147483647: 100000*100000 is stored as 1410065408"},
      {"!D3=99999999999", "expression reads \"99999999999\" as 1215752191" + wide + "D3=99999999999"},
      {"!R1=3000000000", "expression reads \"3000000000\" as -1294967296" + wide + "R1=3000000000"},
      {"!G1=$123456789", "expression reads \"$123456789\" as 591751049" + wide + "G1=$123456789"},
      {"!F3=2", "F3 holds 0 or 1: 2 is stored as 1"},
      {"!E5=3", "E5 holds 0 or 1: 3 is stored as 1"},
      {"!E5=0", "assignment stores nothing (an assignment only sets E5: 0 leaves it as it was): E5=0"},
      {"!E5=1-1", "assignment stores nothing (an assignment only sets E5: 0 leaves it as it was): E5=1-1"},
      {"!B10=5", "assignment stores nothing (B10 is read-only for scripts): B10=5"},
      {"!B10=V1", "assignment stores nothing (B10 is read-only for scripts): B10=V1"},
      {"!Q5=1", "assignment stores nothing (Q5 is a random number, not a variable): Q5=1"},
      {"@IF V1=1 !V2=70000", "V2 holds -32768..32767: 70000 is stored as 4464"},
      {"@IF V1=99999999999 @GO L", "expression reads \"99999999999\" as 1215752191" + wide + "V1=99999999999"},
      {"!V1=V2+99999999999", "expression reads \"99999999999\" as 1215752191" + wide + "V1=V2+99999999999"},
      // What is stored as written.
      {"!V1=32767", ""},
      {"!V1=-32768", ""},
      {"!V1=$FFFF", ""},  // one hexadecimal number: the cell's 16 bits
      {"!V1=$8000", ""},
      {"!L99=-32768", ""},
      {"!D1=2147483647", ""},
      {"!D1=-2147483648", ""},
      {"!D1=0-2147483647-1", ""},
      {"!D1=V2-2147483648", ""},
      {"!D1=$FFFFFFFF", ""},
      {"!D1=$00000000FF", ""},
      {"!S10=1", ""},
      {"!G1=-5", ""},
      {"!F1=1", ""},
      {"!F1=0", ""},
      {"!E5=1", ""},
      {"!V1=V2*100000", ""},  // not a constant: what it stores is known when it runs
      {"@IF V1=70000 @GO L", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(warnings_of_line(row.source), row.warnings);
  }
}

// GO looks its label up in the script it stands in, so the compiler of one file knows it: a
// label the file does not define (letters compared without regard to case) is a warning on the
// GO's line. The scripts that JMP, CHAIN and CALL name are the build's to know.
TEST(ScriptCompiler, AGoToALabelTheScriptDoesNotDefineIsAWarning) {
  const struct {
    const char* source;
    const char* warnings;  // "LINE: message", one a line; empty: none
  } rows[] = {
      {"@GO NOWHERE\n:L\n", "1: GO NOWHERE: no label NOWHERE in this script"},
      {"!V1=1\n@IF V1=1 @GO x\n:L\n", "2: GO X: no label X in this script"},
      {"@GO \n:L\n", "1: GO names no label"},
      {"@GO A\n@GO B\n:a\n", "2: GO B: no label B in this script"},
      {"@GO later\n:Later\n", ""},
      {":here\n@GO HERE\n", ""},
      // The label keeps its blank: no command can name it.
      {"@GO L\n:L \n",
       "2: label \"L \" holds a blank or tab, which no @GO, @JMP or @CALL can name (commands drop them)\n"
       "1: GO L: no label L in this script"},
      {"@JMP nosuch\n@CALL nosuch:x\n", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    auto out = compile(row.source);
    EXPECT_TRUE(out.errors.empty());
    std::string said;
    for (const auto& w : out.warnings)
      said += (said.empty() ? "" : "\n") + std::to_string(w.line + 1) + ": " + sjis_to_utf8(w.message);
    EXPECT_EQ(said, row.warnings);
  }
}

// The demo game's scripts are read as they are written: none gives a warning.
TEST(ScriptCompiler, TheDemoScriptsGiveNoWarning) {
  const std::string dir = std::string(VARO_SOURCE_DIR) + "/demo/scripts/";
  std::string defs;
  ASSERT_TRUE(testsupport::read_file(dir + "_DEF.s", defs));
  int compiled = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "_DEF.s" || e.path().extension() != ".s") continue;
    SCOPED_TRACE(name);
    std::string text;
    ASSERT_TRUE(testsupport::read_file(e.path().string(), text));
    auto out = compile(text, {}, defs);
    EXPECT_TRUE(out.errors.empty());
    for (const auto& w : out.warnings) ADD_FAILURE() << name << ":" << w.line + 1 << ": " << sjis_to_utf8(w.message);
    ++compiled;
  }
  EXPECT_GE(compiled, 30);
}

// A command whose keyword needs a blank, written without one or without its operands, is named
// with the operands it takes; every such keyword has them.
TEST(ScriptCompiler, AKnownCommandWithoutItsOperandsSaysWhatIsMissing) {
  const struct {
    const char* source;
    const char* message;
  } rows[] = {
      {"@SLEEP", "Syntax: @SLEEP (SLEEP without its operands: @SLEEP ms)"},
      {"@music;; later", "Syntax: @music (MUSIC without its operands: @MUSIC number (below 0: fade out))"},
      {"@SE", "Syntax: @SE (SE without its operands: @SE sound)"},
      {"@BG\t", "Syntax: @BG\t (BG without its operands: @BG picture[,transition])"},
      {"@SLEEP,500", "Syntax: @SLEEP,500 (SLEEP needs a blank before its operands: @SLEEP ms)"},
      {"@SLEEP\t500", "Syntax: @SLEEP\t500 (SLEEP needs a blank before its operands: @SLEEP ms)"},
      {"@CALL2:X", "Syntax: @CALL2:X (CALL2 needs a blank before its operands: @CALL2 script[:label])"},
      {"@XFADE", "Syntax: @XFADE (XFADE is written with a blank after it)"},
      {"@SLEEPY 5", "Syntax: @SLEEPY 5 (unknown command SLEEPY)"},
      {"@SE01", "Syntax: @SE01 (unknown command SE01)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    auto out = compile(std::string(row.source) + "\n");
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].message, row.message);
  }
  for (int i = 0; i < CommandKeywordCount; ++i) {
    std::string word = CommandKeywordTable[i].text;
    if (word.empty() || word.back() != ' ') continue;
    word.pop_back();
    SCOPED_TRACE(word);
    auto out = compile("@" + word + "\n");
    ASSERT_EQ(out.errors.size(), 1u);
    const std::string expected =
        word == "XFADE" ? " is written with a blank after it)" : " without its operands: @" + word + " ";
    EXPECT_NE(out.errors[0].message.find(word + expected), std::string::npos) << out.errors[0].message;
  }
}

TEST(ScriptCompiler, BgWithoutNameIsAParameterError) {
  auto out = compile("@BG ,1\n");
  ASSERT_EQ(out.errors.size(), 1u);
  auto recs = records(parse(out.image));
  EXPECT_EQ(dump(recs[0].body), dump(hex("00")));
}

TEST(ScriptCompiler, LineKindsAndPageWaits) {
  // text, page wait, text ending "\" (no wait), a "\" line, "=" line, "!" line, label, comment,
  // empty line, speaker lines and END.
  auto out = compile(
      "Hello\n"
      "World\\\n"
      "\\\n"
      "=\n"
      "!V3=V1+V2\n"
      ":Top\n"
      "#note\n"
      "\n"
      ">$2\n"
      ">＄１\n"
      ">Ann\n"
      "Bye￥\n"
      "// gone\n"
      "; dropped\n");
  EXPECT_TRUE(out.errors.empty());
  auto im = parse(out.image);
  auto recs = records(im);
  std::vector<std::pair<int, std::string>> expect = {
      {0, "01 00 00"}, {1, "04"},    {1, "01 01 00"},  {2, "04"},
      {3, "05"},       {4, "06 00 03 f5 00 01 ee 00 02 ff"},
      {5, "07 00"},    {6, "02 02 00"},    {7, "03"},     {8, "0c 02"},
      {9, "0c 01"},    {10, "0d 03 00"},   {11, "01 04 00"}, {12, "03"},
      {13, "02 ff ff"}, {14, "1f"}};
  ASSERT_EQ(recs.size(), expect.size());
  for (size_t i = 0; i < expect.size(); ++i) {
    EXPECT_EQ(recs[i].line, expect[i].first) << i;
    EXPECT_EQ(dump(recs[i].body), dump(hex(expect[i].second))) << i;
  }
  EXPECT_EQ(im.strings, (std::vector<std::string>{"Hello", "World", "#NOTE", "Ann", "Bye"}));
  ASSERT_EQ(im.labels, std::vector<std::string>{"Top"});
  EXPECT_EQ(im.label_offsets[0], recs[7].offset);
  EXPECT_EQ(im.line_count, 14);
}

TEST(ScriptCompiler, AutoWaitModes) {
  vtool::CompileOptions opt;
  opt.auto_wait_from_page_length = 1;
  auto recs = records(parse(compile("A\n\nB\n", opt).image));
  // The page wait after a text line becomes a no-op record.
  EXPECT_EQ(dump(recs[1].body), dump(hex("00")));
  EXPECT_EQ(dump(recs[2].body), dump(hex("03")));
  opt.auto_wait_from_page_length = 2;
  recs = records(parse(compile("A\n\nB\n", opt).image));
  EXPECT_EQ(dump(recs[1].body), dump(hex("00")));
  EXPECT_EQ(dump(recs[2].body), dump(hex("04")));
}

TEST(ScriptCompiler, StringsAreKeptOnceAndCaseKeptTextsStayApart) {
  auto im = parse(compile("@SE yes\nYES\nYes\n@SE YES\nYes\n").image);
  EXPECT_EQ(im.strings, (std::vector<std::string>{"YES", "Yes"}));
}

TEST(ScriptCompiler, IfWithCommandOrExpressionOnTheSameLine) {
  auto recs = records(parse(compile("@IF V1=1 @BG pic,0\n@IF (V1>2) !V2=3\n@IF V1=1\n").image));
  ASSERT_GE(recs.size(), 6u);
  EXPECT_EQ(dump(recs[0].body), dump(hex("1d 00 01 f5 eb 01 ff")));
  EXPECT_EQ(dump(recs[1].body), dump(hex("10 00 00 00")));
  EXPECT_EQ(recs[1].line, 0);
  EXPECT_EQ(dump(recs[2].body), dump(hex("1d 00 01 f7 eb 02 ff")));
  EXPECT_EQ(dump(recs[3].body), dump(hex("06 00 02 f5 eb 03 ff")));
  EXPECT_EQ(recs[3].line, 1);
  EXPECT_EQ(dump(recs[4].body), dump(hex("1d 00 01 f5 eb 01 ff")));
  EXPECT_EQ(recs[5].line, 3);  // the END
}

TEST(ScriptCompiler, BlocksLoopsAndTheirTargets) {
  auto im = parse(compile(
      "@IF V1=1\n"  // 0
      "{\n"         // 1
      "!V2=1\n"     // 2
      "}\n"         // 3
      "@ELSE\n"     // 4
      "{\n"         // 5
      "}\n"         // 6
      "@LOOP V3<3\n"  // 7
      "{\n"           // 8
      "!V3=V3+1\n"    // 9
      "}\n").image);  // 10
  auto recs = records(im);
  // 0 IF, 1 "{", 2 "!", 3 "}", 4 ELSE, 5 "{", 6 "}", 7 LOOP, 8 "{", 9 "!", 10 "}", 11 END
  ASSERT_EQ(recs.size(), 12u);
  auto u16 = [](const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); };
  EXPECT_EQ(recs[1].body[0], 8);
  EXPECT_EQ(recs[1].body[1], BLOCK_IF);
  EXPECT_EQ(u16(recs[1].body, 2), recs[4].offset);  // just after the "}"
  EXPECT_EQ(recs[3].body[1], BLOCK_IF);
  EXPECT_EQ(u16(recs[3].body, 2), recs[2].offset);  // just after the "{"
  EXPECT_EQ(recs[5].body[1], BLOCK_IF);
  EXPECT_EQ(u16(recs[5].body, 2), recs[7].offset);
  EXPECT_EQ(recs[8].body[1], BLOCK_LOOP);
  EXPECT_EQ(u16(recs[8].body, 2), recs[11].offset);
  EXPECT_EQ(recs[10].body[1], BLOCK_LOOP);
  EXPECT_EQ(u16(recs[10].body, 2), recs[7].offset);  // back to the LOOP
}

TEST(ScriptCompiler, ChoiceHeadersAndItemFixups) {
  auto im = parse(compile(
      "Pick one\n"         // 0
      "@SELECT V5\n"       // 1
      "{\n"                // 2
      "<Red\n"             // 3
      "Text\n"             // 4
      "<(V1=1)Blue\n"      // 5
      "@IF V1=1\n"         // 6
      "{\n"                // 7
      "<inner\n"           // 8 (belongs to the inner block)
      "}\n"                // 9
      "●Green\n"           // 10
      "}\n").image);       // 11
  auto recs = records(im);
  // 0 text, 1 no-op (page wait before SELECT), 2 SELECT, 3 "{", 4 item, 5 text, 6 page wait,
  // 7 item, 8 IF, 9 "{", 10 item, 11 "}", 12 item, 13 "}", 14 END
  ASSERT_EQ(recs.size(), 15u);
  EXPECT_EQ(dump(recs[1].body), dump(hex("00")));
  const auto& sel = recs[2].body;
  ASSERT_EQ(sel[0], OP_SELECT);
  EXPECT_EQ(sel[1] | (sel[2] << 8), 5);
  ASSERT_EQ(sel[3], 3);
  auto off = [&](int i) { return sel[4 + 2 * i] | (sel[5 + 2 * i] << 8); };
  EXPECT_EQ(off(0), recs[4].offset);
  EXPECT_EQ(off(1), recs[7].offset);
  EXPECT_EQ(off(2), recs[12].offset);
  EXPECT_EQ(off(3), recs[13].offset);
  EXPECT_EQ(recs[3].body[1], BLOCK_CHOICE);
  EXPECT_EQ(dump(recs[7].body), dump(hex("0a 03 00 00 01 f5 eb 01 ff")));
  EXPECT_EQ(dump(recs[4].body), dump(hex("0a 01 00 00 00 f5 00 00 ff")));
  EXPECT_EQ(im.strings, (std::vector<std::string>{"Pick one", "Red", "Text", "Blue", "inner", "Green"}));
}

TEST(ScriptCompiler, OtherChoiceHeaders) {
  auto recs = records(parse(compile("@CJMP\n{\n<a\n}\n@CJMP V2\n{\n}\n@SWITCH\n{\n<(V1=1)x\n}\n@CLICKMAP map1\n{\n}\n").image));
  EXPECT_EQ(dump(std::vector<uint8_t>(recs[0].body.begin(), recs[0].body.begin() + 4)), dump(hex("34 0e cf 01")));
  EXPECT_EQ(dump(std::vector<uint8_t>(recs[4].body.begin(), recs[4].body.begin() + 4)), dump(hex("34 02 00 00")));
  EXPECT_EQ(recs[7].body[0], OP_SWITCH);
  EXPECT_EQ(recs[7].body[1], 1);
  EXPECT_EQ(recs[11].body[0], OP_CLICKMAP);
  EXPECT_EQ(recs[11].body[3], 0);
}

TEST(ScriptCompiler, DataFiles) {
  auto out = compile(
      "#RULE_SPR\n"
      "#girl\tsmile // comment\n"
      "; dropped line\n"
      "girl_a\n"
      "girl_a\n"
      "\n"
      "#RULE_ETC2\n"
      "Keep Case;;cut\n"
      "#RULE_DIC\n"
      "\n"
      "word\n");
  EXPECT_TRUE(out.errors.empty());
  auto im = parse(out.image);
  // Each string whose source line does not follow the previous string's has a mark: a comment
  // record of its line naming the string (lines 3 and 6; lines 2 and 5 were dropped).
  EXPECT_EQ(dump(im.code), dump(hex("03 00 03 02 02 00 06 00 03 02 04 00 00")));
  EXPECT_TRUE(im.labels.empty());
  EXPECT_EQ(im.strings, (std::vector<std::string>{"#RULE_SPR", "#GIRLSMILE ", "GIRL_A", "GIRL_A", "#RULE_ETC2",
                                                  "Keep Case", "#RULE_DIC", "", "WORD"}));
  ParsedCompiledImage parsed;
  ASSERT_TRUE(ParseCompiledImage(reinterpret_cast<const uint8_t*>(out.image.data()), out.image.size(), parsed));
  EXPECT_EQ(DataFileLineNumbers(parsed), (std::vector<int>{0, 1, 3, 4, 6, 7, 8, 9, 10}));

  // A data file that drops no line has no mark.
  out = compile("#RULE_ETC\nA\nB\n");
  EXPECT_EQ(parse(out.image).code, std::vector<uint8_t>{0});
  ASSERT_TRUE(ParseCompiledImage(reinterpret_cast<const uint8_t*>(out.image.data()), out.image.size(), parsed));
  EXPECT_EQ(DataFileLineNumbers(parsed), (std::vector<int>{0, 1, 2}));
}

// Marks that no longer fit in the code end the numbering with one mark of line 0xFFFF: the
// lines from there on are not known, and the file still compiles whole.
TEST(ScriptCompiler, DataFileLineMarksThatDoNotFitEndTheNumbering) {
  std::string source = "#RULE_ETC\n";
  for (int i = 0; i < 10500; ++i) source += "X" + std::to_string(i) + "\n;\n";
  const auto out = compile(source);
  EXPECT_TRUE(out.errors.empty());
  ParsedCompiledImage parsed;
  ASSERT_TRUE(ParseCompiledImage(reinterpret_cast<const uint8_t*>(out.image.data()), out.image.size(), parsed));
  ASSERT_EQ(parsed.strings.size(), 10501u);
  EXPECT_LE(parsed.code_size, 60000);
  const std::vector<int> lines = DataFileLineNumbers(parsed);
  EXPECT_EQ(lines[1], 1);
  EXPECT_EQ(lines[2], 3);
  EXPECT_EQ(lines[9000], 17999);
  EXPECT_EQ(lines[10500], -1);
  int known = 0;
  while (known < 10501 && lines[static_cast<size_t>(known)] >= 0) ++known;
  EXPECT_GT(known, 9900);
  for (int i = known; i < 10501; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)], -1) << i;
}

TEST(ScriptCompiler, DefinitionsAndSpeakerBrackets) {
  const std::string defs = "first line is ignored\n#HERO\tAlan\n#PIC bg_room\n";
  auto im = parse(compile("#LOC\tlocal\n#HERO and #HERO went to #LOC\n@BG #PIC\n", {}, defs).image);
  EXPECT_EQ(im.strings[1], "Alan and #HERO went to local");
  EXPECT_EQ(im.strings[2], "BG_ROOM");

  vtool::CompileOptions one;
  one.speaker_bracket_mode = 1;
  const auto out1 = compile("【Ann】ignored\n", one);
  auto im1 = parse(out1.image);
  auto r1 = records(im1);
  EXPECT_EQ(r1[0].body[0], OP_SPEAKER_NAME);
  EXPECT_EQ(im1.strings[0], "Ann");
  // What follows the bracket is not read, and said so.
  ASSERT_EQ(out1.warnings.size(), 1u);
  EXPECT_EQ(sjis_to_utf8(out1.warnings[0].message),
            "a line that begins with \"【\" names the speaker alone (CompilerOption 1): \"ignored\" after \"】\" is "
            "not read (write it on the next line)");
  EXPECT_TRUE(compile("【Ann】\n", one).warnings.empty());
  vtool::CompileOptions two;
  two.speaker_bracket_mode = 2;
  auto im2 = parse(compile("【Ann】\n", two).image);
  EXPECT_EQ(records(im2)[0].body[0], OP_SPEAKER_NAME);
  EXPECT_EQ(im2.strings[0], utf8_to_sjis("【Ann】"));
  auto im0 = parse(compile("【Ann】\n").image);
  EXPECT_EQ(records(im0)[0].body[0], OP_TEXT);
}

TEST(ScriptCompiler, ErrorsThatKeepTheFileFromBeingWritten) {
  std::string nine, ten;
  for (int i = 0; i < 9; ++i) nine += "{\n";
  for (int i = 0; i < 9; ++i) nine += "}\n";
  for (int i = 0; i < 10; ++i) ten += "{\n";
  for (int i = 0; i < 10; ++i) ten += "}\n";
  std::string labels256, labels257;
  for (int i = 0; i < 256; ++i) labels256 += ":L" + std::to_string(i) + "\n";
  labels257 = labels256 + ":L256\n";
  std::string long_record = "!V1=1";
  for (int i = 0; i < 100; ++i) long_record += "+1";
  long_record += "\n";
  std::string flag124 = "@FLAGSET2 V,1", flag125;
  for (int i = 0; i < 124; ++i) flag124 += ",1";
  flag125 = flag124 + ",1\n";
  flag124 += "\n";
  std::string items31 = "@SELECT\n{\n";
  for (int i = 0; i < 31; ++i) items31 += "<i" + std::to_string(i) + "\n";
  items31 += "}\n";
  std::string big;
  for (int i = 0; i < 10000; ++i) big += "!V1=1\n";
  struct Row {
    std::string source;
    bool failed;
    size_t errors;
  } rows[] = {
      {nine, false, 0},  {ten, true, 2},  {"}\n", true, 1},  {"{\n", true, 1},
      {":A\n:a\n", false, 1},  {labels256, false, 0},  {labels257, true, 1},  {long_record, true, 1},
      {flag124, false, 0},  {flag125, true, 1},  {items31, true, 1},  {big, true, 1},
      {"!V10000=1\n", false, 1},  {"@SELECT\n{\n<a\n", true, 2},
      // A NUL byte in a text, a label or a line of a data file: the texts after it would shift.
      {std::string("ab\0cd\n@BG X,0\n", 14), true, 1},  {std::string(":L\0X\n", 5), true, 1},
      {std::string("#RULE_ETC\nA\0B\nC\n", 16), true, 1},
  };
  for (const auto& row : rows) {
    auto out = compile(row.source);
    EXPECT_EQ(out.failed(), row.failed) << row.source.substr(0, 40);
    EXPECT_EQ(out.errors.size(), row.errors) << row.source.substr(0, 40);
  }
  // A duplicate label keeps its first offset.
  auto im = parse(compile(":A\n!V1=1\n:a\n").image);
  ASSERT_EQ(im.labels.size(), 1u);
  EXPECT_EQ(im.label_offsets[0], 5);
}

TEST(ScriptCompiler, OutputIsDeterministic) {
  const std::string src = "Hello\n@SELECT V1\n{\n<a\n<b\n}\n:L\n@IF V1=2 @GO L\n";
  EXPECT_EQ(compile(src).image, compile(src).image);
}

TEST(ScriptCompileFile, WritesBesideTheSourceAndSkipsWhenNewer) {
  std::string dir = scriptfix::temp_dir("scc");
  std::string src = dir + "/EP01.S";
  ASSERT_TRUE(testsupport::write_file(src, "Hello\n"));
  vtool::ScriptCompiler c;
  std::vector<vtool::CompileError> errors;
  EXPECT_EQ(vtool::CompiledPathFor(src), dir + "/EP01.CMP");
  EXPECT_EQ(vtool::CompileScriptFile(c, src, vtool::CompiledPathFor(src), 1, false, &errors), 0);
  std::string first;
  ASSERT_TRUE(testsupport::read_file(dir + "/EP01.CMP", first));
  // Mode 1 leaves a newer output alone; mode 2 compiles again.
  EXPECT_EQ(vtool::CompileScriptFile(c, src, vtool::CompiledPathFor(src), 1, false, &errors), 1);
  EXPECT_EQ(vtool::CompileScriptFile(c, src, vtool::CompiledPathFor(src), 2, false, &errors), 0);
  // A corrupt result is not written.
  std::string bad = dir + "/BAD.S";
  ASSERT_TRUE(testsupport::write_file(bad, "{\n"));
  EXPECT_EQ(vtool::CompileScriptFile(c, bad, vtool::CompiledPathFor(bad), 2, false, &errors), 1);
  std::string none;
  EXPECT_FALSE(testsupport::read_file(dir + "/BAD.CMP", none));
}

TEST(ScriptCompileTool, Utf8SourcesOutputFolderAndErrorLines) {
  std::string dir = scriptfix::temp_dir("sct");
  ASSERT_TRUE(testsupport::write_file(dir + "/ep01.S", "こんにちは\n@BOGUS\n"));
  ASSERT_EQ(mkdir((dir + "/out").c_str(), 0755), 0);
  std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  std::string cmd = "cd '" + dir + "' && '" + tool + "' compile --utf8 -o out ep01.S 2>err.txt";
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 1);  // the unknown command is reported
  std::string err, image;
  ASSERT_TRUE(testsupport::read_file(dir + "/err.txt", err));
  EXPECT_NE(err.find("ep01.S:2: Syntax: @BOGUS"), std::string::npos) << err;
  ASSERT_TRUE(testsupport::read_file(dir + "/out/ep01.CMP", image));
  auto im = parse(image);
  ASSERT_FALSE(im.strings.empty());
  EXPECT_EQ(im.strings[0], utf8_to_sjis("こんにちは"));
}

// A source that is not in the encoding it is read in is named with its line: with --utf8, the
// first byte that is not UTF-8 or the first character Shift-JIS cannot hold fails the file;
// without it, UTF-8 text is a warning (the file still compiles).
TEST(ScriptCompileTool, SourcesInTheOtherEncodingAreNamedWithTheirLine) {
  const std::string sjis_text = "ok\n" + utf8_to_sjis("あいう") + "\n";
  // An ASCII text as UTF-16, little- or big-endian, with or without its byte-order mark.
  const auto utf16 = [](const std::string& ascii, bool little, bool bom) {
    std::string out = bom ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (char c : ascii) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  const std::string kReads = "the compiler reads Shift-JIS, or UTF-8 with --utf8: save it as one of them\n";
  const struct {
    const char* args;
    std::string source, defs;
    int status;
    std::string err;
  } rows[] = {
      {"compile --utf8 s.S", sjis_text, "", 1,
       "s.S:2: byte 1 of the line (0x82) is not UTF-8: is the source Shift-JIS? (then build without --utf8)\n"},
      {"compile --utf8 s.S", "a\nb\xe3\x81\n", "", 1,
       "s.S:2: byte 2 of the line (0xE3) is not UTF-8: is the source Shift-JIS? (then build without --utf8)\n"},
      {"compile --utf8 s.S", "a\n\xef\xbb\xbf" "b\n", "", 1, "s.S:2: the character \xef\xbb\xbf (U+FEFF) has no Shift-JIS form\n"},
      {"compile --utf8 s.S", "\xef\xbb\xbf" "first\n", "", 0, ""},  // a leading byte-order mark is dropped
      {"compile --utf8 s.S", "はじめ\nこころ♥\n", "", 1, "s.S:2: the character ♥ (U+2665) has no Shift-JIS form\n"},
      {"build --utf8 -o a.vro s.S", "x\n♥\n", "", 1,
       "s.S:2: the character ♥ (U+2665) has no Shift-JIS form\na.vro: not written\n"},
      {"build --utf8 --changed -o a.vro s.S", "x\n♥\n", "", 1,
       "s.S:2: the character ♥ (U+2665) has no Shift-JIS form\na.vro: not written\n"},
      {"build --utf8 --defs d.S -o a.vro s.S", "x\n", sjis_text, 1,
       "d.S:2: byte 1 of the line (0x82) is not UTF-8: is the source Shift-JIS? (then build without --utf8)\n"},
      {"compile s.S", "line\n\nこんにちは\nまた\n", "", 0,
       "s.S:3: warning: the file is UTF-8 text but is read as Shift-JIS: build it with --utf8\n"},
      {"build -o a.vro s.S", "line\nこんにちは\n", "", 0,
       "s.S:2: warning: the file is UTF-8 text but is read as Shift-JIS: build it with --utf8\n"},
      {"build --defs d.S -o a.vro s.S", "x\n", "defs\n#A\tあ\n", 0,
       "d.S:2: warning: the file is UTF-8 text but is read as Shift-JIS: build it with --utf8\n"},
      {"compile s.S", sjis_text, "", 0, ""},
      {"compile s.S", "plain ascii\n", "", 0, ""},
      // UTF-16 text is refused in both modes, with a byte-order mark or without one.
      {"compile s.S", utf16("@BG BG01\n", true, true), "", 1,
       "s.S: the file is UTF-16 text (little-endian, byte-order mark FF FE); " + kReads},
      {"compile --utf8 s.S", utf16("@BG BG01\n", true, true), "", 1,
       "s.S: the file is UTF-16 text (little-endian, byte-order mark FF FE); " + kReads},
      {"compile --utf8 s.S", utf16("@BG BG01\n", false, true), "", 1,
       "s.S: the file is UTF-16 text (big-endian, byte-order mark FE FF); " + kReads},
      {"compile s.S", utf16("@BG BG01\n", true, false), "", 1,
       "s.S:1: byte 2 of the line is a NUL byte (0x00): is the file UTF-16 text? " + kReads},
      {"compile --utf8 s.S", utf16("@BG BG01\n", false, false), "", 1,
       "s.S:1: byte 1 of the line is a NUL byte (0x00): is the file UTF-16 text? " + kReads},
      {"compile s.S", std::string("one\ntwo\nab\0c\n", 13), "", 1,
       "s.S:3: byte 3 of the line is a NUL byte (0x00): is the file UTF-16 text? " + kReads},
      {"build -o a.vro s.S", utf16("x\n", true, true), "", 1,
       "s.S: the file is UTF-16 text (little-endian, byte-order mark FF FE); " + kReads + "a.vro: not written\n"},
      {"build --utf8 --changed -o a.vro s.S", utf16("x\n", true, false), "", 1,
       "s.S:1: byte 2 of the line is a NUL byte (0x00): is the file UTF-16 text? " + kReads + "a.vro: not written\n"},
      {"build --defs d.S -o a.vro s.S", "x\n", utf16("defs\n#A\tB\n", true, true), 1,
       "d.S: the file is UTF-16 text (little-endian, byte-order mark FF FE); " + kReads},
  };
  std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    SCOPED_TRACE(row.source);
    std::string dir = scriptfix::temp_dir("enc");
    ASSERT_TRUE(testsupport::write_file(dir + "/s.S", row.source));
    if (!row.defs.empty()) ASSERT_TRUE(testsupport::write_file(dir + "/d.S", row.defs));
    EXPECT_EQ(testsupport::shell_in(dir, "'" + tool + "' " + row.args), row.status);
    std::string err;
    ASSERT_TRUE(testsupport::read_file(dir + "/.err", err));
    EXPECT_EQ(err, row.err);
  }
}

// "_MAP" works only as data: a source of it whose first line is not a marker line would compile
// as a script (its ":NAME" lines become labels) and no map would be found in the game. The tools
// say what the first line must be and write nothing; any marker line first is accepted, and
// other sources are not checked.
TEST(ScriptCompileTool, AMapSourceWithoutItsMarkerLineSaysWhatTheFirstLineMustBe) {
  const std::string body = ":FOREST\nTYPE:3\n110,200,MAP_A,MAP_A2,MAP_A3,MAP_A4\n";
  const std::string said =
      ":1: the first line of _MAP must be #RULE_MAP_OLD: without it the file compiles as a script and no map in it "
      "is found\n";
  const struct {
    const char* args;
    const char* file;
    std::string source;
    int status;
    std::string err;
    const char* written;  // the file the command writes when it succeeds
  } rows[] = {
      {"compile --utf8 _MAP.s", "_MAP.s", body, 1, "_MAP.s" + said, "_MAP.CMP"},
      {"build --utf8 -o a.vro _map.s", "_map.s", body, 1, "_map.s" + said + "a.vro: not written\n", "a.vro"},
      {"build --utf8 --changed -o a.vro _MAP.s", "_MAP.s", body, 1, "_MAP.s" + said + "a.vro: not written\n",
       "a.vro"},
      {"build --utf8 -o a.vro _MAP.s", "_MAP.s", "#RULE_MAPOLD\n" + body, 1,
       "_MAP.s" + said + "a.vro: not written\n", "a.vro"},
      {"build --utf8 -o a.vro _MAP.s", "_MAP.s", "#RULE_MAP_OLD\n" + body, 0, "", "a.vro"},
      {"build --utf8 -o a.vro _MAP.s", "_MAP.s", " #RULE_ETC\n" + body, 0, "", "a.vro"},
      {"compile --utf8 _MAP.s", "_MAP.s", "#RULE_MAP_OLD\n" + body, 0, "", "_MAP.CMP"},
      {"build --utf8 -o a.vro map.s", "map.s", body, 0, "", "a.vro"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    expect_tool_run(row.file, row.source, row.args, row.status, row.err, row.written);
  }
}

// Every definition file the engine reads by name works only as data, as "_MAP" does: a source of
// one whose first line is no marker line is refused by compile and build with what that line
// must be, whatever the letter case of its name ("_view" and "_VIEW" are one file); with a marker
// line first the same source is built. A script ("_start") needs none.
TEST(ScriptCompileTool, EveryDefinitionSourceWithoutItsMarkerLineIsRefused) {
  const std::string tail = ": without it the file compiles as a script and ";
  const struct {
    const char* file;
    const char* body;
    const char* marker;  // put first for the build that succeeds
    std::string said;    // the message on line 1; empty: no message
  } rows[] = {
      {"_sprset.s", "{\nPREFIX:A:K\nBODY:N1:B1\nFACE:SM:F1\n}\n", "#RULE_SPR",
       "the first line of _sprset must be #RULE_SPR" + tail + "no { } block in it makes a composite"},
      {"_BGSET.S", "{\nPREFIX:A:K\nBODY:N1:B1\nFACE:SM:F1\n}\n", "#RULE_BG",
       "the first line of _bgset must be #RULE_BG" + tail + "no { } block in it makes a composite"},
      {"_view.s", ":VIEW_0\n{\n}\n:VIEW_1\n{\nTYPE:2\n}\n", "#RULE_VIEWER",
       "the first line of _view must be #RULE_VIEWER" + tail + "no page in it is found"},
      {"_VIEW.s", ":VIEW_0\n{\n}\n:VIEW_1\n{\nTYPE:2\n}\n", "#RULE_VIEWER",
       "the first line of _view must be #RULE_VIEWER" + tail + "no page in it is found"},
      {"_object.s", ":HANA\nGRA:A\nP1\n", "#RULE_ETC",
       "the first line of _object must be #RULE_ETC" + tail + "no effect object in it is found"},
      {"_manpu.s", ":ASE\nGRA:A\nP1\n", "#RULE_ETC",
       "the first line of _manpu must be #RULE_ETC" + tail + "no effect object in it is found"},
      {"seltree.s", "EXIT:1,2,3,4\n●1,0,0,第一章,CH1\n", "#RULE_ETC",
       "the first line of seltree must be #RULE_ETC" + tail + "no chapter in it is found"},
      {"SelTree.s", "EXIT:1,2,3,4\n●1,0,0,第一章,CH1\n", "#RULE_ETC",
       "the first line of seltree must be #RULE_ETC" + tail + "no chapter in it is found"},
      {"mapctrl.s", ":VORLAN\nHP:10\n", "#RULE_ETC",
       "the first line of mapctrl must be #RULE_ETC" + tail + "no section in it is found"},
      {"_sys_mes.s", "CONFIRM_EXIT,終わりますか？\n", "#RULE_ETC2",
       "the first line of _sys_mes must be #RULE_ETC2" + tail + "its lines are read as script lines, not as data"},
      {"_system.s", "TEXT_SPD,3,1,80,32,256,220,100,348,220,180,440,220,240\n", "#RULE_ETC",
       "the first line of _system must be #RULE_ETC" + tail + "its lines are read as script lines, not as data"},
      {"_start.s", "こんにちは\n", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string file = row.file;
    const std::string compiled = file.substr(0, file.size() - 1) + "CMP";
    const std::string said = row.said.empty() ? "" : file + ":1: " + row.said + "\n";
    const int status = row.said.empty() ? 0 : 1;
    const struct {
      std::string args, source, err;
      const char* written;
      int status;
    } runs[] = {
        {"compile --utf8 '" + file + "'", row.body, said, compiled.c_str(), status},
        {"build --utf8 -o a.vro '" + file + "'", row.body, said + (status ? "a.vro: not written\n" : ""), "a.vro",
         status},
        {"build --utf8 --changed -o a.vro '" + file + "'", row.body, said + (status ? "a.vro: not written\n" : ""),
         "a.vro", status},
        {"build --utf8 -o a.vro '" + file + "'", std::string(row.marker) + "\n" + row.body, "", "a.vro", 0},
    };
    for (const auto& run : runs) expect_tool_run(file, run.source, run.args, run.status, run.err, run.written);
  }
}

// A build holds every script it packs and every label in them: each JMP, CHAIN, CALL and CALL2
// (also after an IF) to a script it does not hold or to a label that script does not define, and
// each scene of the choice tree and of the viewer's scene pages that names one, is a warning on
// its line. The archive is written all the same: another script archive may hold the script.
TEST(ScriptCompileTool, TheBuildWarnsOfEveryScriptAndLabelItDoesNotHold) {
  const std::string elsewhere = " in this build (another script archive must hold it)\n";
  const struct {
    const char* args;
    std::vector<std::pair<const char*, std::string>> files;  // the first is s1.s
    std::string err;
  } rows[] = {
      {"s1.s s2.s", {{"s1.s", "@JMP s02\n"}, {"s2.s", ":L\n"}},
       "s1.s:1: warning: JMP S02: no script S02" + elsewhere},
      {"s1.s s2.s", {{"s1.s", "!V1=1\n@CHAIN s3:L\n@CALL s2:nolabel\n"}, {"s2.s", ":L\n"}},
       "s1.s:2: warning: CHAIN S3:L: no script S3" + elsewhere +
           "s1.s:3: warning: CALL S2:NOLABEL: no label NOLABEL in S2\n"},
      {"s1.s s2.s", {{"s1.s", "@CALL2 nosuch\n@CALL2 s2:x\n@IF V1=1 @JMP s9\n"}, {"s2.s", ":L\n"}},
       "s1.s:1: warning: CALL2 NOSUCH: no script NOSUCH" + elsewhere +
           "s1.s:2: warning: CALL2 S2:X: no label X in S2\n"
           "s1.s:3: warning: JMP S9: no script S9" + elsewhere},
      {"s1.s s2.s", {{"s1.s", "@JMP :L\n"}, {"s2.s", ":L\n"}}, "s1.s:1: warning: JMP :L: names no script\n"},
      {"--changed s1.s s2.s", {{"s1.s", "@JMP s02\n"}, {"s2.s", ":L\n"}},
       "s1.s:1: warning: JMP S02: no script S02" + elsewhere},
      // What this build holds, whatever the letter case: no warning.
      {"s1.s s2.s", {{"s1.s", "@JMP s2\n@JMP S2:\n@CALL s2:l\n@CALL2 S2:L\n@CHAIN s1\n@JMP s1:top\n:TOP\n"}, {"s2.s", ":L\n"}},
       ""},
      {"s1.s", {{"s1.s", "!V1=1\n"}}, ""},
      // The scenes of the choice tree and of the viewer's scene pages.
      {"--utf8 s1.s s2.s seltree.s",
       {{"s1.s", "@SELTREE\n"},
        {"s2.s", ":L\n"},
        {"seltree.s",
         "#RULE_ETC\n●1,0,0,A,CH1\n○2,0,0,B,EN1\n・3,0,0,C,S2.NOLABEL\n・4,0,0,D,NOPE\n・5,0,0,E,S2.l\n・6,0,0,F,s2\n"}},
       "seltree.s:4: warning: scene S2.NOLABEL: no label NOLABEL in S2\n"
       "seltree.s:5: warning: scene NOPE: no script NOPE" + elsewhere},
      {"--utf8 s1.s s2.s _view.s",
       {{"s1.s", "@VIEWER 2\n"},
        {"s2.s", ":L\n"},
        {"_view.s",
         "#RULE_VIEWER\n:VIEW_0\n{\n}\n:VIEW_1\n{\nTYPE:0\nSET:1\n}\n{\n1:NOPE.X\n}\n"
         ":VIEW_2\n{\nTYPE:1\nSET:2\n}\n{\n1:100,S2.NOLABEL,回想,TH\n2:101,S2.L,回想,TH\n}\n{\n1:102,NOPE,回想,TH\n}\n"}},
       "_view.s:19: warning: scene S2.NOLABEL: no label NOLABEL in S2\n"
       "_view.s:23: warning: scene NOPE: no script NOPE" + elsewhere},
      // Without ":VIEW_0" no page opens: there is no scene to start.
      {"s1.s s2.s _view.s",
       {{"s1.s", "x\n"}, {"s2.s", ":L\n"}, {"_view.s", "#RULE_VIEWER\n:VIEW_1\n{\nTYPE:1\nSET:1\n}\n{\n1:100,NOPE,A,TH\n}\n"}},
       ""},
  };
  const std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    SCOPED_TRACE(row.files[0].second);
    const std::string dir = scriptfix::temp_dir("targets");
    for (const auto& [name, text] : row.files) ASSERT_TRUE(testsupport::write_file(dir + "/" + name, text));
    EXPECT_EQ(testsupport::shell_in(dir, "'" + tool + "' build -o a.vro " + row.args), 0);
    std::string err, out;
    ASSERT_TRUE(testsupport::read_file(dir + "/.err", err));
    EXPECT_EQ(err, row.err);
    EXPECT_TRUE(testsupport::read_file(dir + "/a.vro", out));
  }
}

// The demo game is built as its make-game.sh builds it, with no message at all.
TEST(ScriptCompileTool, TheDemoBuildsWithoutAWarning) {
  const std::string src = std::string(VARO_SOURCE_DIR) + "/demo";
  const std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  const std::string dir = scriptfix::temp_dir("demobuild");
  std::string sources;
  for (const auto& e : std::filesystem::directory_iterator(src + "/scripts"))
    if (e.path().extension() == ".s" && e.path().filename() != "_DEF.s") sources += " '" + e.path().string() + "'";
  ASSERT_EQ(testsupport::shell_in(dir, "'" + tool + "' config '" + src + "/game-config.txt' -o _CONFIG.VRO"), 0);
  EXPECT_EQ(testsupport::shell_in(dir, "'" + tool + "' build --utf8 --defs '" + src +
                                           "/scripts/_DEF.s' --config _CONFIG.VRO -o vr_scr.vro" + sources),
            0);
  std::string err;
  ASSERT_TRUE(testsupport::read_file(dir + "/.err", err));
  EXPECT_EQ(err, "");
}

TEST(ScriptCompileTool, ReportsFileAndLineOfTextItCannotCompileAndFails) {
  std::string dir = scriptfix::temp_dir("sct");
  ASSERT_TRUE(testsupport::write_file(dir + "/s01.S", "はじめ\n!V1=(3+\n[C F80\n<(V1=1 なまえ\n@FOO 1,2\n"));
  std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  int rc = std::system(("cd '" + dir + "' && '" + tool + "' compile --utf8 s01.S 2>err.txt").c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  std::string err;
  ASSERT_TRUE(testsupport::read_file(dir + "/err.txt", err));
  EXPECT_EQ(err,
            "s01.S:2: expression ends with an operator: V1=(3+\n"
            "s01.S:3: text tag \"[\" without \"]\": [C F80\n"
            "s01.S:4: choice item outside a choice block: <(V1=1 なまえ (the story would stop here; items stand right "
            "inside the { } of *SELECT, *SWITCH, *CJMP or *CLICKMAP; to show the text, begin the line with \"[ ]\")\n"
            "s01.S:4: choice item condition \"(\" without \")\": <(V1=1 なまえ\n"
            "s01.S:5: Syntax: @FOO 1,2 (unknown command FOO)\n");
  std::string image;
  EXPECT_TRUE(testsupport::read_file(dir + "/s01.CMP", image));  // written as the compiler makes it
}

// A game whose script names a negative transition or a slot the engine does not hold gets no
// archive: the tool names each line and fails.
TEST(ScriptCompileTool, BuildRefusesNegativeTransitionsAndSlotsTheEngineDoesNotHold) {
  std::string dir = scriptfix::temp_dir("sct");
  ASSERT_TRUE(testsupport::write_file(dir + "/s.S",
                                      "@BG BG01,1\n@BG BG01,-1\n@TRANS_SPR 255,1\n@OBJ 9999,1,2\n"
                                      "@FLAGSET F,10,20000,1\n@FLAGSET E,0,1000,1\n@FLAGSET F,10,9999,1\n"));
  std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  EXPECT_EQ(testsupport::shell_in(dir, "'" + tool + "' build -o vr_scr.vro s.S"), 1);
  std::string err;
  ASSERT_TRUE(testsupport::read_file(dir + "/.err", err));
  EXPECT_EQ(err,
            "s.S:2: operand 2 of BG is -1, below 0 (@BG picture[,transition])\n"
            "s.S:3: operand 1 of TRANS_SPR is 255, outside 0..39 (@TRANS_SPR slot,alpha)\n"
            "s.S:4: operand 1 of OBJ is 9999, outside 0..31 (@OBJ object,variable,variable[,variable...])\n"
            "s.S:5: operand 3 of FLAGSET is 20000, outside the F flags 0..9999 (@FLAGSET E|F|V|S,first,last,value)\n"
            "s.S:6: operand 3 of FLAGSET is 1000, outside the E flags 0..999 (@FLAGSET E|F|V|S,first,last,value)\n"
            "vr_scr.vro: not written\n");
  struct stat st;
  EXPECT_NE(stat((dir + "/vr_scr.vro").c_str(), &st), 0);
}

// A warning names its line and fails nothing: every command writes what it writes without one.
// Errors and warnings of a file are said in line order.
TEST(ScriptCompileTool, WarningsNameTheirLineAndTheBuildGoesOn) {
  const std::string source = "@TITLEMODE 4\n@SAVECTRL 4\n!V3=0x10\n@SAVECTRL 1\n";
  const std::string said =
      "s.S:1: warning: operand 1 of TITLEMODE is 4, not a title mode (0 starts play, 1 the title screen, 2 leaves "
      "play, 3 a closed screen); built as it is (@TITLEMODE mode)\n"
      "s.S:2: warning: operand 1 of SAVECTRL is 4, not a save level (0 everything, 1 no saving, 2 no saving or "
      "loading, 3 neither nor the menus); built as it is (@SAVECTRL level)\n"
      "s.S:3: warning: expression skips what it cannot read (\"x\"): V3=0x10\n";
  const struct {
    const char* args;
    std::string source;
    int status;
    std::string err;
    const char* written;  // the file the command writes when it succeeds
  } rows[] = {
      {"compile s.S", source, 0, said, "s.CMP"},
      {"build -o a.vro s.S", source, 0, said, "a.vro"},
      {"build --changed -o a.vro s.S", source, 0, said, "a.vro"},
      {"build -o a.vro s.S", "@BG BG01,-1\n" + source, 1,
       "s.S:1: operand 2 of BG is -1, below 0 (@BG picture[,transition])\n"
       "s.S:2: warning: operand 1 of TITLEMODE is 4, not a title mode (0 starts play, 1 the title screen, 2 leaves "
       "play, 3 a closed screen); built as it is (@TITLEMODE mode)\n"
       "s.S:3: warning: operand 1 of SAVECTRL is 4, not a save level (0 everything, 1 no saving, 2 no saving or "
       "loading, 3 neither nor the menus); built as it is (@SAVECTRL level)\n"
       "s.S:4: warning: expression skips what it cannot read (\"x\"): V3=0x10\n"
       "a.vro: not written\n",
       "a.vro"},
  };
  for (const auto& row : rows) expect_tool_run("s.S", row.source, row.args, row.status, row.err, row.written);
}

// What the engine would read otherwise than it is written is refused (no archive) or warned of
// (the archive is written), with its line: lines that a mark at their start makes something else,
// tests that govern an empty line, operators the engine does not have, numbers an operand does
// not hold as written and characters the engine cannot draw.
TEST(ScriptCompileTool, WhatTheEngineReadsOtherwiseIsRefusedOrWarned) {
  const std::string not_written = "a.vro: not written\n";
  const std::string item = " (the story would stop here; items stand right inside the { } of *SELECT, *SWITCH, *CJMP or "
                           "*CLICKMAP; to show the text, begin the line with \"[ ]\")\n";
  const std::string gap = " governs only the line right after it, and that line is empty, a comment or a label: what "
                          "follows runs whatever the condition (write its \"{\" or its command right after it)\n";
  const std::string raw = ": here the number is no time (128 + k fades k + 1 tenths of a second)";
  const std::string whole = " (a number here is whole: digits, with \"-\" and \"$\" for hexadecimal)";
  const struct {
    std::string source;
    int status;
    std::string err;
  } rows[] = {
      // A choice item that no choice block holds.
      {"はじめ\n<お知らせ>>\n!V5=5\nつづき\n", 1, "s.s:2: choice item outside a choice block: <お知らせ>>" + item + not_written},
      {"*SELECT\n{\n<a\n}\n●b\n", 1, "s.s:5: choice item outside a choice block: ●b" + item + not_written},
      // Compound assignments.
      {"!V1=3\n!V1+=1\n!V1-=1\n!V1*=2\n!V1/=V2\n!V1%=2+1\n@IF V1>0 !V2+=1\n", 1,
       "s.s:2: there is no \"+=\": V1+=1 stores what follows \"=\" alone; write !V1=V1+1\n"
       "s.s:3: there is no \"-=\": V1-=1 stores what follows \"=\" alone; write !V1=V1-1\n"
       "s.s:4: there is no \"*=\": V1*=2 stores what follows \"=\" alone; write !V1=V1*2\n"
       "s.s:5: there is no \"/=\": V1/=V2 stores what follows \"=\" alone; write !V1=V1/V2\n"
       "s.s:6: there is no \"%=\": V1%=2+1 stores what follows \"=\" alone; write !V1=V1%... (worked from the left, "
       "with no precedence)\n"
       "s.s:7: there is no \"+=\": V2+=1 stores what follows \"=\" alone; write !V2=V2+1\n" + not_written},
      {"@IF V1+=1 @GO L\n:L\n", 1,
       "s.s:1: expression has \"+=\", which is no operator (the \"+\" is read after the comparison): V1+=1\n" + not_written},
      // Division by a written 0.
      {"!V1=5/0\n!V2=5%0\n", 0,
       "s.s:1: warning: expression divides by 0, which gives 0: V1=5/0\n"
       "s.s:2: warning: expression takes a remainder of a division by 0, which gives 0: V2=5%0\n"},
      // Transition numbers: a time the compiled byte cannot hold, a number that names nothing, and
      // the operands and tags whose number is no time.
      {"@BG BG01,30000\n@BG BG01,70000\n@BG BG01,1550\n@UPDATE 100\n@BG BG01,1500\n@FACE F,200\n"
       "@SYNC 500,B,BG01,1000\nあ[BG BG01,1000]い\n",
       0,
       "s.s:1: warning: operand 2 of BG is 30000, longer than the longest fade: it takes 12800 ms (12.8 s) (@BG "
       "picture[,transition])\n"
       "s.s:2: warning: operand 2 of BG is 70000, longer than the longest fade: it takes 12800 ms (12.8 s) (@BG "
       "picture[,transition])\n"
       "s.s:3: warning: operand 2 of BG is 1550, a fade kept in whole tenths of a second: it takes 1500 ms (@BG "
       "picture[,transition])\n"
       "s.s:4: warning: operand 1 of UPDATE is 100, which names no transition: the change shows at once (0..24 name "
       "one, a number from 128 on a fade of about that many milliseconds) (@UPDATE [transition])\n"
       "s.s:6: warning: operand 2 of FACE is 200, read as a fade of 7300 ms" + raw + " (@FACE picture[,transition])\n"
       "s.s:7: warning: operand 4 of SYNC is 1000, read as a fade of 87300 ms" + raw + " (@SYNC ms,T|B|S|M|F|W[,...])\n"
       "s.s:8: warning: text tag [BG BG01,1000]: its transition is 1000, read as a fade of 87300 ms" + raw + "\n"},
      // Numbers written with more than a number.
      {"@SLEEP 1.5\n@MUSIC BGM01\n@UNTIL VOICE\n", 0,
       "s.s:1: warning: operand 1 of SLEEP is 1.5, read as 1" + whole + " (@SLEEP ms)\n"
       "s.s:2: warning: operand 1 of MUSIC is BGM01, read as 0" + whole + " (@MUSIC number (below 0: fade out))\n"
       "s.s:3: warning: operand 1 of UNTIL is VOICE, read as nothing: UNTIL waits for CV, SE, BGZ, or with nothing for "
       "all of them (@UNTIL [CV|SE|BGZ])\n"},
      // Tests and blocks.
      {"@IF V1=1\n\n{\nあ\n}\n@LOOP V1<3\n; count\n{\n!V1=V1+1\n}\n", 1,
       "s.s:2: @IF on line 1" + gap + "s.s:7: @LOOP on line 6" + gap + not_written},
      {"!V1=0\n@LOOP V1<3\n!V1=V1+1\n@IF V1=3 @GO L\n@ELSE\n{\n}\n@IF V1=3\n{\n@IF V2=1\n{\n}\n}\n@ELSE\n{\n}\n"
       "@IF V1=3\n{\n@IF V2=1 @GO L\n}\n@ELSE\n{\n}\n:L\n",
       0,
       "s.s:3: warning: @LOOP on line 2 has no \"{\" block after it, so it repeats nothing: it runs the line after it "
       "once while its condition holds\n"
       "s.s:5: warning: @ELSE that does not follow the \"}\" of an @IF block: its block runs only after a block that was "
       "skipped, not as the other way of an @IF\n"
       "s.s:14: warning: @ELSE after a block that ends with the @IF on line 10 and its block: when that block is "
       "skipped, the @ELSE block runs too\n"},
      {"@LOOP V1<3\n{\n!V1=V1+1\n}\nあ\n{\n}\n", 1,
       "s.s:6: \"{\" without @IF, @ELSE, @LOOP or a choice header on the line before it: its \"}\" would go back to the "
       "@LOOP on line 1\n" + not_written},
      // Marks with more after them, a full-width blank before a mark, a label no command names.
      {"=続き\n\\n二行目\n@IF V1=1\n{ あ\n} @ELSE\n　@BG BG01\n:L \n@GO L\n", 0,
       "s.s:1: warning: a \"=\" line waits for a click: \"続き\" after it is not read (to show the line as text, begin "
       "it with \"[ ]\")\n"
       "s.s:2: warning: a \"\\\" line ends the page: \"n二行目\" after it is not read (to show the line as text, begin "
       "it with \"[ ]\")\n"
       "s.s:4: warning: a \"{\" line opens a block: \"あ\" after it is not read (\"{\" and \"}\" stand on lines of their "
       "own)\n"
       "s.s:5: warning: a \"}\" line closes a block: \"@ELSE\" after it is not read (\"{\" and \"}\" stand on lines of "
       "their own)\n"
       "s.s:6: warning: the line begins with a full-width blank, so it is a text line that shows \"@BG BG01\": indent "
       "with half-width blanks or tabs\n"
       "s.s:7: warning: label \"L \" holds a blank or tab, which no @GO, @JMP or @CALL can name (commands drop them)\n"
       "s.s:8: warning: GO L: no label L in this script\n"},
      {"*SELECT\nどこへ？\n{\n<公園\n}\n", 0,
       "s.s:2: warning: a line of *SELECT (line 1) before its first item never runs: the choice goes straight to the "
       "item it takes (どこへ？)\n"},
      // A character whose Shift-JIS code has no glyph, in UTF-8 and in Shift-JIS sources.
      {"あ\nx\xee\x80\x80y\n", 1,
       "s.s:2: the character \xee\x80\x80 (U+E000) has no Shift-JIS code the engine draws (its code is in the "
       "user-defined rows)\n" + not_written},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    expect_tool_run("s.s", row.source, "build --utf8 -o a.vro s.s", row.status, row.err, "a.vro");
  }
  expect_tool_run("s.s", "a\n\xf0\x40\n", "build -o a.vro s.s", 1,
                  "s.s:2: byte 1 of the line is the character 0xF040, which the engine cannot draw (a code of the "
                  "user-defined rows 0xF040..0xF9FC, which hold no glyph)\n" + not_written,
                  "a.vro");
}

// Lines the engine would run otherwise than written, through the real build: each is refused
// (status 1, no archive), or said as a warning with the lines it concerns.
TEST(ScriptCompileTool, LinesTheEngineRunsOtherwiseAreRefusedWithHowToWriteThem) {
  const std::string not_written = "a.vro: not written\n";
  const std::string nest = "ブロックネストエラー。停止します。";
  const std::string inner = ", and what the inner @IF governs runs all the same; ";
  const std::string data_line = " after script lines: a data file begins with its marker line, and a script holds none "
                                "(put the data in a file of its own, with the marker as its first line)\n";
  const std::string no_char = " is no character of Shift-JIS, and the engine would show a blank for it (is the file "
                              "saved in another encoding?)\n";
  const struct {
    std::vector<std::pair<std::string, std::string>> files;  // the first is built first
    const char* args;                                       // after "build -o a.vro" and the files
    int status;
    std::string err;
  } rows[] = {
      // A one-line @IF inside a one-line @IF, and the same over two lines.
      {{{"s.s", "@IF V1=0 @IF V2=0 !V5=1\n"}}, "--utf8", 1,
       "s.s:1: @IF after @IF V1=0 on one line: the outer test skips only the inner @IF" + inner +
           "write @IF V1=0&V2=0 !V5=1, or put the inner @IF in a { } block after @IF V1=0\n" + not_written},
      {{{"s.s", "!F1=1\n@IF F1=1 @IF F2=1 @GO BOTH\n!V1=1\n:BOTH\n"}}, "--utf8", 1,
       "s.s:2: @IF after @IF F1=1 on one line: the outer test skips only the inner @IF" + inner +
           "write @IF F1=1&F2=1 @GO BOTH, or put the inner @IF in a { } block after @IF F1=1\n" + not_written},
      {{{"s.s", "@IF V1=0|V1=2 @IF V2=0 !V5=1\n"}}, "--utf8", 1,
       "s.s:1: @IF after @IF V1=0|V1=2 on one line: the outer test skips only the inner @IF" + inner +
           "put the inner @IF in a { } block after @IF V1=0|V1=2\n" + not_written},
      {{{"s.s", "@IF V1=0\n@IF V2=0\n{\n!V5=1\n}\n"}}, "--utf8", 1,
       "s.s:2: @IF on line 1 governs only the line right after it, the @IF there: it skips only that @IF, and what "
       "that @IF governs runs all the same; write @IF V1=0&V2=0, or put the inner @IF in a { } block after @IF "
       "V1=0\n" + not_written},
      {{{"s.s", "@IF V1=0\n{\n}\n@ELSE @IF V2=0\n{\n!V5=1\n}\n"}}, "--utf8", 1,
       "s.s:4: @IF after @ELSE on one line: the outer test skips only the inner @IF" + inner +
           "put the inner @IF in a { } block after @ELSE\n" + not_written},
      {{{"s.s", "@IF V1=1\n{\n}\n@ELSE V1=2\n{\n}\n"}}, "--utf8", 1,
       "s.s:4: @ELSE takes no condition: \"V1=2\" after it is not read (@ELSE runs its block, or the command on its "
       "line, when the @IF block before it was skipped; for another test, put an @IF in a { } block after @ELSE)\n" +
           not_written},
      // A test whose one line is no line the engine's skip passes over whole.
      {{{"s.s", "!V1=1\n@IF V1=0\n"}}, "--utf8", 1,
       "s.s:2: @IF V1=0 is the last line of the script and governs nothing: when it skips, the engine runs past the "
       "script's end and takes the script for broken (write the line or the { } block it governs after it)\n" +
           not_written},
      {{{"s.s", "@LOOP V1<3\n{\n!V1=V1+1\n@IF V2=1\n}\n"}}, "--utf8", 1,
       "s.s:5: @IF on line 4 governs the \"}\" right after it: when it skips, that \"}\" is skipped, and its block "
       "stays open (a @LOOP block does not repeat); write the line or the { } block it governs before the \"}\"\n" +
           not_written},
      // A data-section marker after script lines, also with blanks after it as the last line, and a
      // first line of "#RULE" that is no marker.
      {{{"s.s", "!V1=1\n#RULE_ETC\n!V2=2\n"}}, "--utf8", 1, "s.s:2: #RULE_ETC" + data_line + not_written},
      {{{"s.s", "!V1=1\n#RULE_ETC  "}}, "--utf8", 1, "s.s:2: #RULE_ETC" + data_line + not_written},
      {{{"s.s", "#RULE_EXT\nA,B\n"}}, "--utf8", 1,
       "s.s:1: #RULE_EXT is no data-section marker: a file whose first line begins with #RULE is a data file, and "
       "that line is one of #RULE_SPR2, #RULE_BG2, #RULE_SPR, #RULE_BG, #RULE_MAP_OLD, #RULE_ETC, #RULE_ETC2, "
       "#RULE_VIEWER, #RULE_DIC\n" + not_written},
      // A data file run as a script.
      {{{"_start.s", "@CALL DAT\n"}, {"dat.s", "#RULE_ETC\nA,B\n"}}, "--utf8", 1,
       "_start.s:1: CALL DAT: DAT is a data file (its #RULE marker line makes it one), not a script: the engine "
       "cannot run it\n" + not_written},
      {{{"_start.s", "; the rooms\n#RULE_ETC\nA,B\n"}}, "--utf8", 1,
       "_start.s: _start is a data file (its #RULE marker line makes it one), not a script: the engine starts the "
       "game with it and cannot run it\n" + not_written},
      // A jump to a label inside a block, in the script and into another.
      {{{"s.s", "!V1=1\n@GO IN\n@IF V1=1\n{\n:IN\n!V2=2\n}\n"}}, "--utf8", 0,
       "s.s:2: warning: GO IN: the label IN (line 5) is inside the { } block of line 4, and a @GO leaves every block, "
       "also that one: at its \"}\" the engine stops the story (" + nest + "); put the label outside every { } block\n"},
      {{{"_start.s", "@JMP SUB:IN\n"}, {"sub.s", "@IF V1=1\n{\n:IN\n!V2=2\n}\n"}}, "--utf8", 0,
       "_start.s:1: warning: JMP SUB:IN: the label IN (line 3 of SUB) is inside the { } block of line 2, which the "
       "jump enters without its \"{\": at its \"}\" the engine stops the story (" + nest +
           "); put the label outside every { } block\n"},
      // Bytes that are no character of a Shift-JIS source.
      {{{"s.s", "a\n\x85\x40\n"}}, "", 1, "s.s:2: byte 1 of the line (0x85 0x40)" + no_char + not_written},
      {{{"s.s", "a\n\x82\xa0\xeb\x40\n"}}, "", 1, "s.s:2: byte 3 of the line (0xEB 0x40)" + no_char + not_written},
      {{{"s.s", "a\xa0\n"}}, "", 1, "s.s:1: byte 2 of the line (0xA0)" + no_char + not_written},
      {{{"s.s", "\x80\n"}}, "", 1, "s.s:1: byte 1 of the line (0x80)" + no_char + not_written},
      {{{"s.s", "!V1=1 ;; \xfd\n"}}, "", 1, "s.s:1: byte 10 of the line (0xFD)" + no_char + not_written},
      {{{"s.s", "\x81\xad\n"}}, "", 1, "s.s:1: byte 1 of the line (0x81 0xAD)" + no_char + not_written},
      {{{"s.s", "\x81\x7f\n"}}, "", 1, "s.s:1: byte 1 of the line (0x81 0x7F)" + no_char + not_written},
      {{{"s.s", "ab\x81\r\nc\n"}}, "", 1, "s.s:1: byte 3 of the line (0x81 at the end of the line)" + no_char + not_written},
      // A text line that a test governs without a block: its page wait is not governed.
      {{{"s.s", "あ\n@IF V1=1\nい\n!V9=1\n"}}, "--utf8", 0,
       "s.s:3: warning: @IF on line 2 governs this text line but not the page wait after it, which runs whatever the "
       "test: when the @IF skips, the player clicks once more on the page before (put the line in a { } block after "
       "the @IF)\n"},
      // A command after a test written with "*", a "{" on the test's line, text after a command
      // without operands, a test right before a choice item.
      {{{"s.s", "@IF V1=1 *GO L\n@IF V1=1 {\n!V2=1\n}\n:L\n@ENDIF\n*SELECT\n{\n<a\n@IF V2=1\n<b\n}\n"}}, "--utf8", 1,
       "s.s:1: the command after @IF V1=1 begins with \"@\", not \"*\" (there \"*\" is a multiplication): write @IF "
       "V1=1 @GO L\n"
       "s.s:2: \"{\" at the end of the @IF line: the \"{\" of its block stands on the line after it\n"
       "s.s:6: warning: END takes no operands: \"IF\" after it is not read (the line runs as @END)\n"
       "s.s:11: @IF on line 10 governs the choice item right after it: when it skips, that item's start is skipped, "
       "and the item before it runs on into its lines (write the line it governs before the item; an item of its own "
       "condition is written <(V1=1)text)\n" + not_written},
      // A @BREAK that leaves nothing: in a loop, in a test's block within a choice item, outside a
      // choice. (From the item's own lines, also after a one-line test, it ends the item.)
      {{{"s.s", "@LOOP V1<3\n{\n!V1=V1+1\n@IF V1=2 @BREAK\n}\n*SELECT\n{\n<a\n@IF V1=0 @BREAK\n@IF V1=3\n{\n"
                "@BREAK\n}\n<b\n@BREAK\n}\n@BREAK\n"}},
       "--utf8", 1,
       "s.s:4: @BREAK inside an @IF, @ELSE or @LOOP block does nothing: it ends a choice item only from the item's own "
       "lines (write it there, or @IF COND @BREAK there; a @LOOP ends when its condition is false)\n"
       "s.s:12: @BREAK inside an @IF, @ELSE or @LOOP block does nothing: it ends a choice item only from the item's "
       "own lines (write it there, or @IF COND @BREAK there; a @LOOP ends when its condition is false)\n"
       "s.s:17: @BREAK outside a choice block does nothing: it ends a choice item only from the item's own lines "
       "(write it there, or @IF COND @BREAK there; a @LOOP ends when its condition is false)\n" + not_written},
      // What sends an author the wrong way in an expression.
      {{{"s.s", "!V1=１２\n!V4=$\n@IF V1=1 *SELECT\n{\n<a\n<b\n}\n!V7=V2/(0)\n"}}, "--utf8", 1,
       "s.s:1: expression has the full-width digits \"１２\", which it cannot read: write numbers with half-width "
       "digits (12): V1=１２\n"
       "s.s:2: expression has \"$\" without hexadecimal digits after it: V4=$\n"
       "s.s:3: *SELECT after @IF V1=1 on one line: a choice block starts on a line of its own; put *SELECT and its "
       "block in a { } block after @IF V1=1\n"
       "s.s:8: warning: expression divides by 0, which gives 0: V7=V2/(0)\n" + not_written},
  };
  const std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.files[0].second);
    const std::string dir = scriptfix::temp_dir("otherwise");
    std::string names;
    for (const auto& f : row.files) {
      ASSERT_TRUE(testsupport::write_file(dir + "/" + f.first, f.second));
      names += " " + f.first;
    }
    EXPECT_EQ(testsupport::shell_in(dir, "'" + tool + "' build " + row.args + " -o a.vro" + names), row.status);
    std::string said, out;
    ASSERT_TRUE(testsupport::read_file(dir + "/.err", said));
    EXPECT_EQ(said, row.err);
    EXPECT_EQ(testsupport::read_file(dir + "/a.vro", out), row.status == 0);
  }
}

// An @ELSE with a command or an assignment on its line runs it as the other way of the @IF block
// before it, in the real engine.
TEST(ScriptCompileTool, ElseWithACommandOnItsLinePlaysAsWritten) {
  const std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  const std::string headless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
  const std::string block = "@IF V1=0\n{\n!V2=1\n}\n";
  const struct {
    std::string source;
    const char* vars;  // V2, V4, V5 and V6 at the end
  } rows[] = {
      {"!V1=0\n" + block + "@ELSE !V2=3\n!V4=4\n", "V2 1, V4 4, V5 0, V6 0"},
      {"!V1=1\n" + block + "@ELSE !V2=3\n!V4=4\n", "V2 3, V4 4, V5 0, V6 0"},
      {"!V1=0\n" + block + "@ELSE @GO L\n!V5=5\n:L\n!V6=6\n", "V2 1, V4 0, V5 5, V6 6"},
      {"!V1=1\n" + block + "@ELSE @GO L\n!V5=5\n:L\n!V6=6\n", "V2 0, V4 0, V5 0, V6 6"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    const std::string dir = scriptfix::temp_dir("else");
    ASSERT_TRUE(testsupport::write_file(dir + "/d.txt", "GameName = else\nScreenWidth = 160\nScreenHeight = 120\n"));
    ASSERT_TRUE(testsupport::write_file(dir + "/_start.s", row.source));
    ASSERT_EQ(testsupport::shell_in(dir, "'" + tool + "' config d.txt -o _CONFIG.VRO && '" + tool +
                                             "' build --utf8 -o vr_scr.vro _start.s && '" + headless +
                                             "' --frames 10 --dump-vars vars.txt"),
              0);
    std::string err, vars;
    ASSERT_TRUE(testsupport::read_file(dir + "/.err", err));
    EXPECT_EQ(err.find("broken"), std::string::npos) << err;
    ASSERT_TRUE(testsupport::read_file(dir + "/vars.txt", vars));
    std::map<std::string, std::string> value;
    std::istringstream in(vars);
    for (std::string name, v; in >> name >> v;) value[name] = v;
    std::string got;
    for (const char* name : {"V2", "V4", "V5", "V6"})
      got += std::string(got.empty() ? "" : ", ") + name + " " + (value.count(name) ? value[name] : "0");  // zeros are not written
    EXPECT_EQ(got, row.vars);
  }
}

// The characters of the IBM-extension rows are written with their codes in the NEC-selected
// rows, which the glyph atlas has cells for, from UTF-8 sources and from Shift-JIS ones.
TEST(ScriptCompileTool, IbmRowCharactersAreWrittenInTheRowsTheEngineDraws) {
  const std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  const std::string nec = "A\xee\xe0" "B\xed\x95" "C\xed\x40" "D\xee\xef" "E";
  const struct {
    const char* args;
    std::string source;
  } rows[] = {
      {"--utf8", "A髙B﨑C纊DⅰE\n"},
      {"", "A\xfb\xfc" "B\xfa\xb1" "C\xfa\x5c" "D\xfa\x40" "E\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const std::string dir = scriptfix::temp_dir("ibm");
    ASSERT_TRUE(testsupport::write_file(dir + "/s.s", row.source));
    EXPECT_EQ(testsupport::shell_in(dir, "'" + tool + "' compile " + row.args + " s.s"), 0);
    std::string image;
    ASSERT_TRUE(testsupport::read_file(dir + "/s.CMP", image));
    EXPECT_EQ(parse(image).strings, std::vector<std::string>{nec});
  }
}

TEST(ScriptCompileTool, BuildWritesTheScriptArchiveWithTagsFromTheBase) {
  std::string dir = scriptfix::temp_dir("sbt");
  std::string a = "x\n", b;
  for (int i = 0; i < 119; ++i) a += "x\n";  // 120 lines
  b = "y\n";
  ASSERT_TRUE(testsupport::write_file(dir + "/a.S", a));
  ASSERT_TRUE(testsupport::write_file(dir + "/longname.S", b));
  std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  int rc = std::system(("cd '" + dir + "' && '" + tool + "' build --tag-base 1000 -o vr_scr2.vro a.S longname.S").c_str());
  ASSERT_EQ(WEXITSTATUS(rc), 0);
  std::string arc;
  ASSERT_TRUE(testsupport::read_file(dir + "/vr_scr2.vro", arc));
  ASSERT_GE(arc.size(), 58u);
  EXPECT_EQ(arc.substr(0, 4), "VRN0");
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(arc[at]) | (static_cast<uint8_t>(arc[at + 1]) << 8) |
                                 (static_cast<uint8_t>(arc[at + 2]) << 16) | (static_cast<uint8_t>(arc[at + 3]) << 24));
  };
  const size_t r = 8 + 13;  // "LONGNAME" + 13
  EXPECT_EQ(static_cast<uint8_t>(arc[4]), r);
  EXPECT_EQ(arc.substr(16, 2), std::string("A\0", 2));
  EXPECT_EQ(arc.substr(16 + r, 8), "LONGNAME");
  EXPECT_EQ(u32(16 + r - 12), 1000u);
  EXPECT_EQ(u32(16 + 2 * r - 12), 1120u);
  EXPECT_EQ(u32(16 + r - 4), 16 + 2 * r);
}

TEST(ScriptCompileTool, SettingsFileGivesAutoWaitAndSpeakerBrackets) {
  std::string dir = scriptfix::temp_dir("sct");
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile("AutoWaitFromPageLength = 1\nCompilerOption = 1", bytes, error)) << error;
  ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  ASSERT_TRUE(testsupport::write_file(dir + "/ep.S", "【Ann】\nHello\n"));
  std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  int rc = std::system(("cd '" + dir + "' && '" + tool + "' compile --utf8 --config _CONFIG.VRO ep.S").c_str());
  ASSERT_EQ(WEXITSTATUS(rc), 0);
  std::string image;
  ASSERT_TRUE(testsupport::read_file(dir + "/ep.CMP", image));
  auto recs = records(parse(image));
  ASSERT_GE(recs.size(), 3u);
  EXPECT_EQ(recs[0].body[0], OP_SPEAKER_NAME);  // bracket mode 1
  EXPECT_EQ(recs[1].body[0], OP_TEXT);
  EXPECT_EQ(recs[2].body[0], OP_NOP);  // the page wait after a text line is a no-op record
}

// --config takes the settings file varo-tool config writes, 4096 bytes; anything else would
// compile the 【name】 lines without their conversion, without a word. A description (the text
// varo-tool config reads) is named as one, any other file by its size; compile and build then
// write nothing. A file of 4096 bytes that is no description is what the engine reads too, and is
// taken.
TEST(ScriptCompileTool, ConfigTakesOnlyACompiledSettingsFile) {
  const std::string description = "# the game\nAutoWaitFromPageLength = 1\nCompilerOption = 1\n";
  std::string settings, error;
  ASSERT_TRUE(vtool::BuildConfigFile(description, settings, error)) << error;
  std::string noise(4096, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 131 + 7) % 251);
  const std::string kCompile = " is a settings description, not a settings file: compile it with varo-tool config first "
                               "(varo-tool config ";
  const struct {
    const char* what;
    std::string bytes;
    std::string problem;  // empty: taken
  } rows[] = {
      {"the settings file", settings, ""},
      {"4096 other bytes", noise, ""},
      {"the description", description, "--config cfg" + kCompile + "cfg -o _CONFIG.VRO)"},
      {"the description with a byte-order mark", "\xEF\xBB\xBF" + description, "--config cfg" + kCompile + "cfg -o _CONFIG.VRO)"},
      {"a description of comments only", "; nothing yet\n\n", "--config cfg" + kCompile + "cfg -o _CONFIG.VRO)"},
      {"a description of 4096 bytes", "CompilerOption = 1\n" + std::string(4096 - 19, '\n'),
       "--config cfg" + kCompile + "cfg -o _CONFIG.VRO)"},
      {"a raw line", "@526:u8 = 1\n", "--config cfg" + kCompile + "cfg -o _CONFIG.VRO)"},
      {"100 bytes", noise.substr(0, 100), "--config cfg is 100 bytes, not a settings file: varo-tool config writes one of 4096 bytes"},
      {"an empty file", "", "--config cfg is 0 bytes, not a settings file: varo-tool config writes one of 4096 bytes"},
      {"the settings file and a byte", settings + "x",
       "--config cfg is 4097 bytes, not a settings file: varo-tool config writes one of 4096 bytes"},
  };
  const std::string tool = "'" + std::string(VARO_BINARY_DIR) + "/tools/varo-tool' ";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const char* command : {"compile", "build"}) {
      SCOPED_TRACE(command);
      const std::string dir = testsupport::make_temp_dir("sct");
      ASSERT_TRUE(testsupport::write_file(dir + "/cfg", row.bytes));
      ASSERT_TRUE(testsupport::write_file(dir + "/ep.S", "【Ann】\nHello\n"));
      const std::string output = std::string(command) == "build" ? "vr_scr.vro" : "ep.CMP";
      ASSERT_TRUE(testsupport::write_file(dir + "/" + output, "the older file"));
      const int status = testsupport::shell_in(
          dir, tool + command + " --utf8 --config cfg" + (output == "vr_scr.vro" ? " -o vr_scr.vro" : "") + " ep.S");
      const std::string err = testsupport::read_or_empty(dir + "/.err");
      if (row.problem.empty()) {
        EXPECT_EQ(status, 0) << err;
        EXPECT_NE(testsupport::read_or_empty(dir + "/" + output), "the older file");
        continue;
      }
      EXPECT_EQ(status, 1);
      EXPECT_EQ(err, "varo-tool " + std::string(command) + ": " + row.problem + "\n");
      EXPECT_EQ(testsupport::read_or_empty(dir + "/" + output), "the older file");
    }
  }
}

// Lines may end with LF, CR LF or CR alone (the old line ends): a source, a definitions file and a
// settings description read the same whichever they use. The same text gives the same compiled
// bytes, the same settings file and the same messages, naming the same lines.
TEST(ScriptCompileTool, LfCrLfAndCrAloneEndLinesAlike) {
  const struct {
    const char* what;
    std::string args;
    std::vector<std::pair<std::string, std::string>> files;  // name, text with LF line ends
    std::string output;                                      // the file the run writes
    int status;
    std::string err;  // what it says (with LF line ends)
  } rows[] = {
      {"a script", "build --utf8 -o a.vro s.S", {{"s.S", "@BG BG_SORA,0\n「こんにちは」\n!V1=5\n"}}, "a.vro", 0, ""},
      {"a script with a block and a choice", "compile s.S",
       {{"s.S", "@IF V1=0\n{\n!V2=1\n}\n@SELECT V3\n{\n<one\n<two\n}\ntext\n"}}, "s.CMP", 0, ""},
      {"a script with an error on line 3", "compile --utf8 s.S", {{"s.S", "one\n\n@BOGUS\ntwo\n"}}, "s.CMP", 1,
       "s.S:3: Syntax: @BOGUS (unknown command BOGUS)\n"},
      {"definitions", "build --defs d.S -o a.vro s.S",
       {{"d.S", "; definitions\n#COL\tV30\n#WAIT\t@SLEEP 800\n"}, {"s.S", "!#COL=1\n#WAIT\n"}}, "a.vro", 0, ""},
      {"a source not UTF-8 on line 3", "compile --utf8 s.S", {{"s.S", "a\nb\n\x82\xa0\n"}}, "", 1,
       "s.S:3: byte 1 of the line (0x82) is not UTF-8: is the source Shift-JIS? (then build without --utf8)\n"},
      {"UTF-8 text read as Shift-JIS from line 2", "compile s.S", {{"s.S", "line\nこんにちは\n"}}, "s.CMP", 0,
       "s.S:2: warning: the file is UTF-8 text but is read as Shift-JIS: build it with --utf8\n"},
      {"a NUL byte on line 3", "compile s.S", {{"s.S", std::string("one\ntwo\nab\0c\n", 13)}}, "", 1,
       "s.S:3: byte 3 of the line is a NUL byte (0x00): is the file UTF-16 text? the compiler reads Shift-JIS, "
       "or UTF-8 with --utf8: save it as one of them\n"},
      {"a settings description", "config d.txt -o c.vro",
       {{"d.txt", "# the game\nGameName = 名前\nWindowTitle = t\n\nScreenWidth = 640\n"}}, "c.vro", 0, ""},
      {"a description with an error on line 3", "config d.txt -o c.vro",
       {{"d.txt", "GameName = x\nWindowTitle = y\nScreenWidth = abc\n"}}, "", 1,
       "d.txt: line 3: 'abc' is not a number\n"},
      {"a description not UTF-8 on line 2", "config d.txt -o c.vro", {{"d.txt", "GameName = x\nWindowTitle = \x83\x65\n"}},
       "", 1,
       "d.txt: line 2: byte 15 of the line (0x83) is not UTF-8: is the description Shift-JIS? varo-tool config "
       "reads UTF-8: save it as UTF-8\n"},
  };
  const std::string tool = "'" + std::string(VARO_BINARY_DIR) + "/tools/varo-tool' ";
  const auto with_ends = [](const std::string& text, const std::string& end) {
    std::string out;
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::string lf_output;
    for (const std::string end : {"\n", "\r\n", "\r"}) {
      SCOPED_TRACE(end == "\n" ? "LF" : end == "\r\n" ? "CR LF" : "CR");
      const std::string dir = testsupport::make_temp_dir("ends");
      for (const auto& [name, text] : row.files) ASSERT_TRUE(testsupport::write_file(dir + "/" + name, with_ends(text, end)));
      EXPECT_EQ(testsupport::shell_in(dir, tool + row.args), row.status);
      EXPECT_EQ(testsupport::read_or_empty(dir + "/.err"), row.err);
      if (row.output.empty()) continue;
      const std::string output = testsupport::read_or_empty(dir + "/" + row.output);
      EXPECT_FALSE(output.empty());
      if (end == "\n")
        lf_output = output;
      else
        EXPECT_TRUE(output == lf_output) << "the output differs from the one of LF line ends";
    }
  }
}
