// Variables, expressions, contexts, the image check and the interpreter's flow contract.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "graphics/sprites.h"
#include "graphics/message_layout.h"
#include "graphics/text_window.h"
#include "core/debug_log.h"
#include "platform/clock.h"
#include "interpreter/read_text.h"
#include "interpreter/sync_commands.h"
#include "script/sync_queue.h"
#include "sound/sound.h"
#include "platform/web_open.h"
#include "script/script_expr.h"
#include "script/script_fixtures.h"
#include "script/script_harness.h"
#include "core/engine_random.h"

namespace {

// ---- a byte-level assembler for hand-made images ----------------------------------------
struct Asm {
  // The record bytes, as rec appends them.
  std::vector<uint8_t> code;
  // Label offsets into the code, written as 16-bit little-endian values after the code.
  std::vector<uint16_t> labels;
  std::vector<std::string> strings, label_names;
  // 0xFFFFFFFF and -1 mean "use the real size or count". Any other value goes into the header as
  // it is, to forge a header that disagrees with the body.
  uint32_t body_override = 0xFFFFFFFF, code_size_override = 0xFFFFFFFF;
  int label_count_override = -1, string_count_override = -1;
  // Appends a record: line, length, opcode and operands.
  Asm& rec(uint8_t op, std::vector<uint8_t> operands = {}, uint16_t line = 0) {
    code.push_back(static_cast<uint8_t>(line & 0xFF));
    code.push_back(static_cast<uint8_t>(line >> 8));
    code.push_back(static_cast<uint8_t>(operands.size() + 1));
    code.push_back(op);
    code.insert(code.end(), operands.begin(), operands.end());
    return *this;
  }
  // Lays out a 16-byte header and then the body: code, label offsets, strings and label names.
  // Each string is followed by a 0 byte unless terminate_strings is false.
  std::string image(bool terminate_strings = true) const {
    std::string body(code.begin(), code.end());
    for (uint16_t l : labels) {
      body += static_cast<char>(l & 0xFF);
      body += static_cast<char>(l >> 8);
    }
    for (const auto& s : strings) body += s + (terminate_strings ? std::string(1, '\0') : std::string());
    for (const auto& s : label_names) body += s + std::string(1, '\0');
    // Header bytes 0..3 hold the body size, 4..7 the code size, 8..9 the string count and 10..11
    // the label count, all little endian. Bytes 12..15 stay 0.
    std::string h(16, '\0');
    auto put = [&h](size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) h[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // body.size() counts everything after the header. An Asm holding only rec(OP_END), a final 0
    // and no tables has body size 4 + 1 = 5.
    put(0, body_override != 0xFFFFFFFF ? body_override : static_cast<uint32_t>(body.size()), 4);
    put(4, code_size_override != 0xFFFFFFFF ? code_size_override : static_cast<uint32_t>(code.size()), 4);
    put(8, string_count_override >= 0 ? static_cast<uint32_t>(string_count_override) : static_cast<uint32_t>(strings.size()), 2);
    put(10, label_count_override >= 0 ? static_cast<uint32_t>(label_count_override) : static_cast<uint32_t>(labels.size()), 2);
    return h + body;
  }
};

// Returns the loader's result; the tests read 0 as loaded and 1 as refused.
int load(int context, const std::string& image) {
  return LoadCompiledImage(context, reinterpret_cast<const uint8_t*>(image.data()), image.size());
}

// Two bytes, low first, as operands carry 16-bit numbers.
std::vector<uint8_t> le16(int v) { return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)}; }

// Loads an image into context 0 as the running story script.
void run_image(const std::string& image) {
  // Starting at offset 0 in mode 1 lets each RunScriptInstruction(0) run the next record.
  ASSERT_EQ(load(0, image), 0);
  ScriptOffset[0] = 0;
  GameMode = 1;
}

// Puts hand-made code straight into context 0 as the running story script, past the loader's
// check: what the interpreter's own defences against broken code meet.
void place_code(const Asm& a) {
  // Copies the code, strings and label tables into context 0 directly, so the loader's checks
  // never see them. Label offsets beyond kScriptLabelCapacity are not copied.
  ASSERT_LE(a.code.size(), static_cast<size_t>(kScriptCodeCapacity));
  std::copy(a.code.begin(), a.code.end(), ScriptCode[0]);
  ScriptCodeSize[0] = static_cast<int32_t>(a.code.size());
  ScriptStrings[0] = a.strings;
  ScriptLabelNames[0] = a.label_names;
  for (size_t i = 0; i < a.labels.size() && i < static_cast<size_t>(kScriptLabelCapacity); ++i)
    ScriptLabelOffsets[0][i] = a.labels[i];
  // This name appears in the interpreter's error text, which the broken-code test matches.
  ScriptNames[0] = "BROKEN";
  ScriptOffset[0] = 0;
  GameMode = 1;
}

// Compiles a source and loads it into context 0 at offset 0.
void load_source(const std::string& source) {
  // A failed compile stops the test before anything is loaded.
  auto out = scriptfix::compile(source);
  ASSERT_FALSE(out.failed());
  run_image(out.image);
}

}  // namespace

// ---- variables -------------------------------------------------------------------------------

TEST(ScriptContexts, DefinitionFilesReadWithoutTouchingAContext) {
  // "_MAP" is a definition file and "SUB" a script. SUB goes into context 1 first so the read can
  // be seen to leave it alone.
  ASSERT_TRUE(scriptrun::install({{"_MAP", "#RULE_ETC\narea1,V1=1\n"}, {"SUB", "!V2=1\n"}}));
  ASSERT_EQ(LoadScript("SUB", 1), 0);
  std::vector<std::string> lines;
  // The lower-case name finds "_MAP", and the lines come back upper-cased: "area1" becomes
  // "AREA1".
  ASSERT_EQ(ReadDefinitionFile("_map", lines), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"#RULE_ETC", "AREA1,V1=1"}));
  EXPECT_EQ(ScriptNames[1], "SUB");
  EXPECT_EQ(ScriptCodeSize[1] > 1, true);
  // A file that does not exist returns 1.
  EXPECT_EQ(ReadDefinitionFile("NONE", lines), 1);
}

TEST(ScriptVariables, BoundaryTable) {
  // V cells hold 16 bits signed, so 40000 wraps to 40000 - 65536 = -25536.
  EXPECT_EQ(SetVariable(0, 40000), 0);
  EXPECT_EQ(GetVariable(0), -25536);
  VarB[10] = 7;
  // Cell 10010 reads VarB[10]. The write reports 0 but leaves the 7, so B cells cannot be written
  // through SetVariable.
  EXPECT_EQ(SetVariable(10010, 5), 0);
  EXPECT_EQ(GetVariable(10010), 7);
  // In the 50000 range, a 1 stays after writing 0.
  SetVariable(50005, 1);
  SetVariable(50005, 0);
  EXPECT_EQ(GetVariable(50005), 1);
  SetVariable(54123, -2);
  // 54123 lands in L row 1, column 23, because L numbers step 100 per row.
  EXPECT_EQ(VarL[1][23], -2);
  // As an operand, a Q number is the number itself, 7. As a variable it draws from 0 to 6, checked
  // fifty times.
  EXPECT_EQ(GetOperandValue(55107), 7);
  for (int i = 0; i < 50; ++i) {
    int q = GetVariable(55107);
    EXPECT_GE(q, 0);
    EXPECT_LT(q, 7);
  }
  EXPECT_EQ(GetVariable(55100), 0);  // Q0
  // 0xFFFF as an operand reads -1.
  EXPECT_EQ(GetOperandValue(0xFFFF), -1);
  EXPECT_EQ(GetVariable(57000), 0);
  EXPECT_EQ(GetOperandValue(65100), 0);
  // Writes to Q and to negative numbers are refused with 1.
  EXPECT_EQ(SetVariable(55100, 1), 1);
  EXPECT_EQ(SetVariable(-1, 1), 1);
  EXPECT_EQ(GetVariable(-5), 0);
  // 55099 is G99 and 53999 is S999.
  EXPECT_EQ(SetVariable(55099, 9), 0);
  EXPECT_EQ(VarG[99], 9);
  EXPECT_EQ(SetVariable(53999, 12), 0);
  EXPECT_EQ(SysVar[999], 12);
  // F flag 9 is bit 1 of byte 1, so 0x02; writing 0 clears it again.
  SetVariable(40009, 1);
  EXPECT_EQ(FlagF[1], 0x02);
  SetVariable(40009, 0);
  EXPECT_EQ(FlagF[1], 0);
}

TEST(ScriptVariables, BitmapsAreLowBitFirstAndBounded) {
  // Each bitmap stores flag n in byte n / 8, bit n % 8. E9 and seen 17 set 0x02 in bytes 1 and 2,
  // and read 803 sets 0x08 in byte 100.
  SetEFlag(9);
  SetSeenFlag(17);
  SetReadFlag(8 * 100 + 3);
  EXPECT_EQ(FlagE[1], 0x02);
  EXPECT_EQ(SeenCgBits[2], 0x02);
  EXPECT_EQ(ReadTextBits[100], 0x08);
  EXPECT_EQ(TestReadFlag(803), 1);
  ClearReadFlag(803);
  EXPECT_EQ(TestReadFlag(803), 0);
  // Indices outside a bitmap touch nothing.
  uint8_t e_before[125];
  std::memcpy(e_before, FlagE, sizeof FlagE);
  // Negative numbers, 524288 and the int limits lie outside every bitmap. The set calls touch
  // nothing and the tests read 0.
  for (int n : {-1, 524288, INT_MIN, INT_MAX}) {
    SetEFlag(n);
    SetFFlag(n);
    SetSeenFlag(n);
    SetReadFlag(n);
    EXPECT_EQ(TestEFlag(n), 0);
    EXPECT_EQ(TestReadFlag(n), 0);
  }
  EXPECT_EQ(std::memcmp(e_before, FlagE, sizeof FlagE), 0);
}

TEST(ScriptVariables, DumpListsEveryNonzeroVariable) {
  VarV[12] = 34;
  SetFFlag(7);
  SetEFlag(998);
  VarD[3] = -5;
  SysVar[16] = 60;
  VarG[58] = 3;
  VarL[1][5] = 2;
  // One line per nonzero cell, as "name number value", grouped V, F, E, D, S, L, G. Flags print as
  // 1, and VarL[1][5] prints as L105.
  EXPECT_EQ(FormatNonzeroVariables(), "V12 34\nF7 1\nE998 1\nD3 -5\nS16 60\nL105 2\nG58 3\n");
}

// ---- expressions -----------------------------------------------------------------------------

TEST(ScriptExpressions, TokeniserTable) {
  // Each row gives the source text, the expected tokens and the index where compiling stopped; 255
  // ends every token list.
  struct Row {
    const char* text;
    std::vector<uint8_t> tokens;
    size_t stop;
  } rows[] = {
      {"300", {236, 0x2C, 0x01, 255}, 3},
      {"70000", {237, 0x70, 0x11, 0x01, 0x00, 255}, 5},
      {"$ff", {235, 255, 255}, 3},
      {"V1=<2", {0, 1, 250, 235, 2, 255}, 5},
      {"V1<=2", {0, 1, 250, 235, 2, 255}, 5},
      {"V1=>2", {0, 1, 248, 235, 2, 255}, 5},
      {"V1>=2", {0, 1, 248, 235, 2, 255}, 5},
      {"V1<>2", {0, 1, 246, 235, 2, 255}, 5},
      {"1&&2||3", {235, 1, 251, 235, 2, 252, 235, 3, 255}, 7},
      {"1&2|3", {235, 1, 251, 235, 2, 252, 235, 3, 255}, 5},
      {"(V1=1)@BG X", {0, 1, 245, 235, 1, 255}, 5},
      {"V1=1!V2=1", {0, 1, 245, 235, 1, 255}, 4},
      {"V1=1 @x", {0, 1, 245, 235, 1, 255}, 5},
      {"V1=1 // V2", {0, 1, 245, 235, 1, 255}, 5},
      {"V1=1 ;; V2", {0, 1, 245, 235, 1, 255}, 5},
      {"e999", {0xC7, 0x37, 255}, 4},
      {"E1000", {255}, 5},
      {"Q1899", {0xDE, 0xA7, 255}, 5},
      {"Q0", {255}, 2},
      {"x+[y]", {238, 253, 254, 255}, 5},
      {"v", {255}, 1},
  };
  // Small numbers take 235 plus one byte, 300 takes 236 plus 0x2C 0x01 low first, and 70000 takes
  // 237 plus four bytes. Both spellings of each comparison and of and/or give the same token.
  // Compiling stops at a character that ends the condition, such as 4 at the "!" of "V1=1!V2=1" or
  // 5 at the "@" after a space.
  for (const auto& row : rows) {
    std::vector<uint8_t> out;
    std::vector<std::string> errors;
    size_t stop = CompileExpression(row.text, out, &errors);
    EXPECT_EQ(out, row.tokens) << row.text;
    EXPECT_EQ(stop, row.stop) << row.text;
  }
  std::vector<uint8_t> out;
  std::vector<std::string> errors;
  // E1000 lies past the E flags, so it compiles to nothing but the end token and one error.
  CompileExpression("E1000", out, &errors);
  EXPECT_EQ(errors.size(), 1u);
  // The output is bounded.
  out.clear();
  // With a limit of 16, the long number and the sums are cut to fit, still ending in 255.
  CompileExpression(std::string(10000, '1') + "+1+1+1+1", out, nullptr, 16);
  EXPECT_LE(out.size(), 16u);
  EXPECT_EQ(out.back(), 255);
}

TEST(ScriptExpressions, EvaluatorTable) {
  struct Row {
    const char* condition;
    int expected;
  } rows[] = {
      {"1+2*3=9", 1},  {"10-2-3=5", 1},  {"7/2=3", 1},  {"-7/2=-3", 1},   {"7%3=1", 1},
      {"2*[3+4]=9", 1}, {"V1+1=V2*2", 1}, {"V1=3 | V2=5 & V3=3", 0}, {"V1=3 & V3=3", 1},
      {"V1=2 | V3=3", 1}, {"V1=1 | V3=4", 0}, {"V1", 0}, {"5/0=0", 1}, {"5%0=0", 1},
      {"V1>0 & V2>=2 & V3<4 & V3<=3 & V1<>2", 1}, {"V1>0 & V2>=4 & V3<4", 0},
  };
  // With V1 3, V2 2 and V3 3, the rows fix the evaluator's rules. Arithmetic runs left to right,
  // so 1+2*3 is (1+2)*3 = 9. Division truncates toward zero, so -7/2 = -3. Division or remainder
  // by 0 gives 0.
  VarV[1] = 3;
  VarV[2] = 2;
  VarV[3] = 3;
  for (const auto& row : rows) EXPECT_EQ(EvaluateConditionText(row.condition), row.expected) << row.condition;
  // A bare "V1" with no comparison evaluates to 0, as the table shows, and counts one script
  // error.
  int before = ScriptErrorCount;
  EvaluateConditionText("V1");
  EXPECT_EQ(ScriptErrorCount, before + 1);
}

TEST(ScriptExpressions, AssignmentsAndTheirRefusals) {
  // Assignments run as "!" records of a compiled script.
  load_source("!V3=V1+V2\n!S10=1\n!V5+V1=4\n!V9\n!7=1\n!D1=D2/D3\n!D4=D2%D3\n");
  // Seven records are run one by one.
  VarV[1] = 2;
  VarV[2] = 5;
  // INT_MIN / -1 cannot be held in an int. The test expects D1 to keep INT_MIN and INT_MIN % -1 to
  // give 0.
  VarD[2] = INT_MIN;
  VarD[3] = -1;
  for (int i = 0; i < 7; ++i) RunScriptInstruction(0);
  EXPECT_EQ(VarV[3], 7);
  // "!S10=1" writes the single-step switch, so S_SingleStep is S10.
  EXPECT_EQ(SysVar[S_SingleStep], 1);
  EXPECT_EQ(VarV[7], 4);  // target V(5 + V1)
  // "!V9" with no "=" writes nothing.
  EXPECT_EQ(VarV[9], 0);
  EXPECT_EQ(VarV[6], 0);  // "!7=1" would write V6: refused
  EXPECT_EQ(VarD[1], INT_MIN);
  EXPECT_EQ(VarD[4], 0);
}

TEST(ScriptExpressions, ConditionTextKeepsTheWorkingOffset) {
  // The condition is compiled into context 3, 6 bytes for "V4=1", and CurrentOffset comes back
  // unchanged.
  CurrentOffset = 1234;
  VarV[4] = 1;
  EXPECT_EQ(EvaluateConditionText("V4=1"), 1);
  EXPECT_EQ(CurrentOffset, 1234);
  EXPECT_EQ(ScriptCodeSize[3], 6);
}

// ---- contexts --------------------------------------------------------------------------------

TEST(ScriptContexts, RunScriptTargets) {
  ASSERT_TRUE(scriptrun::install({{"EP01", "!V1=1\n:L2\n!V2=1\n"}, {"MAIN", "!V9=1\n"}}));
  // l2 is not used.
  const int32_t l2 = ScriptLabelOffsets[0][0];
  (void)l2;
  struct Row {
    const char* target;
    int push;
    int result;
  } rows[] = {{"EP01", 0, 0}, {"ep01:l2", 0, 0}, {"EP01:", 0, 0}, {":L2", 0, 1}, {"NOPE", 0, 1},
              {"EP01:NOLABEL", 0, 1}};
  // The targets are a whole script, a label matched without regard to case, an empty label meaning
  // offset 0, a label with no script name, a script that does not exist and a label the script
  // lacks. The last three fail with 1.
  for (const auto& row : rows) {
    CallDepth = 3;
    BlockDepth = 2;
    // These three switches and WaitState start set so the test can see what each call clears.
    SysVar[S_ColourToneFilter] = SysVar[S_ForcedAutoWait] = SysVar[S_NegativeFilter] = 1;
    WaitState = 2;
    const std::string name_before = ScriptNames[0];
    const int32_t offset_before = ScriptOffset[0];
    const uint32_t generation_before = ScriptLoadGeneration[0];
    const int errors_before = ScriptErrorCount;
    // push is 0 in every row, so a success is a jump, not a call.
    EXPECT_EQ(RunScript(row.target, row.push), row.result) << row.target;
    if (row.result != 0) {
      // A missing script or label leaves context 0, the call stack and the block depth as they
      // were, and is said once.
      EXPECT_EQ(ScriptNames[0], name_before) << row.target;
      EXPECT_EQ(ScriptOffset[0], offset_before) << row.target;
      EXPECT_EQ(ScriptLoadGeneration[0], generation_before) << row.target;
      EXPECT_EQ(CallDepth, 3) << row.target;
      EXPECT_EQ(BlockDepth, 2) << row.target;
      EXPECT_EQ(ScriptErrorCount, errors_before + 1) << row.target;
    } else {
      // A jump that starts resets the call stack and the block depth.
      EXPECT_EQ(CallDepth, 0) << row.target;
      EXPECT_EQ(BlockDepth, 0) << row.target;
      EXPECT_EQ(ScriptErrorCount, errors_before) << row.target;
    }
    // Each call clears the three switches, whether it succeeds or not.
    EXPECT_EQ(SysVar[S_ColourToneFilter] + SysVar[S_ForcedAutoWait] + SysVar[S_NegativeFilter], 0);
    if (row.result == 0) {
      EXPECT_EQ(WaitState, 0);
      EXPECT_EQ(ScriptNames[0], "EP01");
    }
  }
  // A named label puts offset 0 at the label's recorded offset; an empty label puts it at 0.
  RunScript("EP01:L2", 0);
  EXPECT_EQ(ScriptOffset[0], ScriptLabelOffsets[0][0]);
  RunScript("EP01:", 0);
  EXPECT_EQ(ScriptOffset[0], 0);
}

TEST(ScriptContexts, CallsPushAndFailedCallsAreUndone) {
  ASSERT_TRUE(scriptrun::install({{"EP01", "!V1=1\n"}, {"MAIN", "!V9=1\n"}}));
  ASSERT_EQ(RunScript("MAIN", 0), 0);
  // Offset 5 and block depth 2 are what the call must save.
  ScriptOffset[0] = 5;
  BlockDepth = 2;
  ASSERT_EQ(RunScript("EP01", 1), 0);
  EXPECT_EQ(CallDepth, 1);
  // The frame keeps MAIN's name and offset 5. The caller's block depth goes to CallBlockDepths[1],
  // indexed by the new depth.
  EXPECT_EQ(CallStackNames[0], "MAIN");
  EXPECT_EQ(CallReturnOffsets[0], 5);
  EXPECT_EQ(CallBlockDepths[1], 2);
  EXPECT_EQ(SysVar[S_CallDepth], 1);
  // A script that does not exist pushes nothing and keeps S_CallDepth in step with CallDepth.
  EXPECT_EQ(RunScript("NOPE", 1), 1);
  EXPECT_EQ(CallDepth, 1);
  EXPECT_EQ(SysVar[S_CallDepth], 1);
  EXPECT_EQ(ScriptNames[0], "EP01");
  // A script without the label: nothing is pushed and context 0 does not change.
  ScriptOffset[0] = 3;
  const uint32_t generation = ScriptLoadGeneration[0];
  EXPECT_EQ(RunScript("MAIN:NOLABEL", 1), 1);
  EXPECT_EQ(CallDepth, 1);
  EXPECT_EQ(ScriptNames[0], "EP01");
  EXPECT_EQ(ScriptOffset[0], 3);
  EXPECT_EQ(ScriptLoadGeneration[0], generation);  // nothing was loaded
  // The eleventh level is refused.
  CallDepth = 10;
  EXPECT_EQ(RunScript("EP01", 1), 1);
  EXPECT_EQ(CallDepth, 10);
}

TEST(ScriptContexts, LabelsSeekAndSequenceLog) {
  ASSERT_TRUE(scriptrun::install({{"EP01", "!V1=1\n\n\n:Here\n!V2=1\n!V3=1\n"}, {"MAIN", "@CALL EP01\n"}}));
  // With the log on, each context 0 load adds one entry: "MAIN" for the jump, then "MAIN", a
  // two-byte separator and "EP01" for the call.
  SequenceLogOn = 1;
  ASSERT_EQ(RunScript("MAIN", 0), 0);
  ASSERT_EQ(RunScript("ep01", 1), 0);
  ASSERT_EQ(SequenceLog.size(), 2u);
  EXPECT_EQ(SequenceLog[1], "MAIN\x81\xa8" "EP01");
  ASSERT_EQ(LoadScript("main", 1), 0);
  EXPECT_EQ(SequenceLog.size(), 2u);  // context 1 loads are not logged
  // Label lookup ignores case. A label that is not found returns 1 and keeps the offset.
  EXPECT_EQ(JumpToLabel("here"), 0);
  int32_t at = ScriptOffset[0];
  EXPECT_EQ(JumpToLabel("nowhere"), 1);
  EXPECT_EQ(ScriptOffset[0], at);
  CurrentOffset = 77;
  SeekMainScriptToLine(0);
  EXPECT_EQ(ScriptOffset[0], 0);
  SeekMainScriptToLine(4);
  EXPECT_EQ(ScriptOffset[0], at);
  EXPECT_EQ(CurrentOffset, 77);
  // A line past the end lands on the code's last byte or its end.
  SeekMainScriptToLine(30000);
  EXPECT_LE(ScriptOffset[0], ScriptCodeSize[0]);
  EXPECT_GE(ScriptOffset[0], ScriptCodeSize[0] - 1);
}

// ---- malformed images ------------------------------------------------------------------------

TEST(ScriptImages, MalformedImagesAreRefusedWithTheContextUntouched) {
  auto good = scriptfix::compile("!V1=1\n:A\n");
  // A good image in context 1 supplies the strings and code size that each refusal must leave
  // unchanged.
  ASSERT_EQ(load(1, good.image), 0);
  const std::vector<std::string> strings_before = ScriptStrings[1];
  const int32_t size_before = ScriptCodeSize[1];

  std::vector<std::string> bad;
  // 10 bytes cannot hold the 16-byte header.
  bad.push_back(good.image.substr(0, 10));                      // shorter than the header
  bad.push_back(good.image.substr(0, good.image.size() - 3));   // body cut short
  Asm big;
  // 60001 bytes of code is refused by its size.
  big.code.assign(60001, 0);
  bad.push_back(big.image());                                   // code size 60001
  Asm many;
  // rec(OP_END) plus a final 0 is the code each forged image below starts from.
  many.rec(OP_END).code.push_back(0);
  // A label table of 257 entries, each at offset 0.
  for (int i = 0; i < 257; ++i) {
    many.labels.push_back(0);
    many.label_names.push_back("L" + std::to_string(i));
  }
  bad.push_back(many.image());                                  // 257 labels
  Asm past;
  past.rec(OP_END).code.push_back(0);
  // Offset 50 lies past the 5 bytes of code.
  past.labels = {50};
  past.label_names = {"A"};
  bad.push_back(past.image());                                  // label offset past the code
  Asm open;
  open.rec(OP_END).code.push_back(0);
  open.strings = {"ABC"};
  bad.push_back(open.image(false));                             // unterminated string
  Asm counts;
  counts.rec(OP_END).code.push_back(0);
  counts.string_count_override = 3;
  bad.push_back(counts.image());                                // more strings than the body holds
  Asm sizes;
  sizes.rec(OP_END).code.push_back(0);
  // A code size near the 32-bit limit, far past the body.
  sizes.code_size_override = 0xFFFFFFF0u;
  bad.push_back(sizes.image());                                 // code size past the body
  Asm zero;
  // No code, and a code size of 0.
  zero.code_size_override = 0;
  bad.push_back(zero.image());                                  // no code at all
  // Each bad image returns 1 and leaves context 1 as it was.
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_EQ(load(1, bad[i]), 1) << i;
    EXPECT_EQ(ScriptStrings[1], strings_before) << i;
    EXPECT_EQ(ScriptCodeSize[1], size_before) << i;
  }

  // Images whose sizes hold but that are not what the compiler writes, and what the check says.
  struct Row {
    const char* what;
    std::string image;
    const char* why;
  };
  std::vector<Row> rows;
  // Each row gives the parser's reason, matched as a substring; the loader refuses the image too.
  rows.push_back({"a byte after the body", good.image + "x", "bytes after the header, but it holds"});
  {
    Asm a;  // a record whose length runs past the code
    // Length byte 200 runs far past six bytes of code.
    a.code = {0, 0, 200, OP_EXPRESSION, 0, 0};
    rows.push_back({"record past the code", a.image(), "its records do not end where its code ends"});
  }
  {
    Asm a;  // a record of length 0
    // After rec(OP_END), the bytes 0, 0, 0 form a record header whose length is 0.
    a.rec(OP_END).code.insert(a.code.end(), {0, 0, 0, 0});
    rows.push_back({"record of length 0", a.image(), "has the length 0"});
  }
  {
    Asm a;  // records that end one byte before the code's last byte
    // rec(OP_END) ends at byte 4, so the 7 before the final 0 belongs to no record.
    a.rec(OP_END).code.insert(a.code.end(), {7, 0});
    rows.push_back({"a stray byte after the records", a.image(), "its records do not end where its code ends"});
  }
  {
    Asm a;  // an empty line that holds operands: its length was hit, and the walk lands on a record
    // The empty line's length 5 covers four operand bytes, which themselves read as an OP_END
    // record.
    a.rec(OP_EMPTY_LINE, {0, 0, 1, OP_END}).rec(OP_END).code.push_back(0);
    rows.push_back({"an empty line with operands", a.image(), "(opcode 3) holds 4 bytes of operands"});
  }
  {
    Asm a;  // an expression without its end token at the end of its record
    // The operands end with 1, not the end token 255.
    a.rec(OP_EXPRESSION, {235, 1, 245, 235, 1}).rec(OP_END).code.push_back(0);
    rows.push_back({"an expression record without its end", a.image(), "(opcode 6) holds 5 bytes of operands"});
  }
  {
    Asm a;  // the last byte is not 0
    a.rec(OP_END).code.push_back(9);
    rows.push_back({"no final 0", a.image(), "does not end with the byte 0"});
  }
  {
    Asm a;  // GO names string 40 of 1
    // String number 40, with only one string.
    a.rec(OP_GO, le16(40)).rec(OP_END).code.push_back(0);
    a.strings = {"A"};
    rows.push_back({"a string past the table", a.image(), "names string 40 of 1"});
  }
  {
    Asm a;  // the third sprite name of SPR lies past the table
    // After the 1 and 3, the string numbers 0, 1 and 2 follow low first; 2 lies past the two
    // strings.
    std::vector<uint8_t> ops = {1, 3, 0, 0, 1, 0, 2, 0};
    a.rec(OP_SPR, ops).rec(OP_END).code.push_back(0);
    a.strings = {"A", "B"};
    rows.push_back({"a sprite name past the table", a.image(), "names string 2 of 2"});
  }
  {
    Asm a;  // a label inside a record
    a.rec(OP_EXPRESSION, {235, 1, 255}).rec(OP_END).code.push_back(0);
    // Byte 2 is the record's length byte, inside the record.
    a.labels = {2};
    a.label_names = {"MID"};
    rows.push_back({"a label inside a record", a.image(), "lies at byte 2 of its code, inside a record"});
  }
  {
    Asm a;  // one string fewer than the table holds
    a.rec(OP_END).code.push_back(0);
    a.strings = {"A", "B"};
    // The body holds "A\0B\0" but a count of 1 leaves "B\0", 2 bytes, unclaimed.
    a.string_count_override = 1;
    rows.push_back({"strings that end before the body", a.image(), "end 2 bytes before its end"});
  }
  for (const Row& row : rows) {
    ParsedCompiledImage parsed;
    std::string why;
    EXPECT_FALSE(ParseCompiledImage(reinterpret_cast<const uint8_t*>(row.image.data()), row.image.size(), parsed, &why))
        << row.what;
    EXPECT_NE(why.find(row.why), std::string::npos) << row.what << ": " << why;
    EXPECT_EQ(load(1, row.image), 1) << row.what;
    EXPECT_EQ(ScriptStrings[1], strings_before) << row.what;
  }
  // A negative string number is no string; a label may stand before the code's last byte.
  Asm fine;
  // 0xFFFF as the BG string number reads as -1 and is accepted. The label sits on the final 0, the
  // code's last byte.
  fine.rec(OP_BG, {1, 0xFF, 0xFF}).rec(OP_LABEL, {0}).code.push_back(0);
  fine.labels = {static_cast<uint16_t>(fine.code.size() - 1)};
  fine.label_names = {"LAST"};
  EXPECT_EQ(load(1, fine.image()), 0);
  // A null image and context 7 are refused.
  EXPECT_EQ(LoadCompiledImage(1, nullptr, 0), 1);
  EXPECT_EQ(LoadCompiledImage(7, reinterpret_cast<const uint8_t*>(good.image.data()), good.image.size()), 1);
}

TEST(ScriptImages, BrokenCodeStopsTheScriptWithoutReadingOutside) {
  struct Row {
    const char* what;
    Asm image;
  };
  std::vector<Row> rows;
  {
    Asm a;  // "{" whose end lies past the code, reached while skipping
    // The condition tokens 235 0 255 give 0, so the skip walks to the block end, which lies past
    // the code.
    a.rec(OP_IF, {235, 0, 255}).rec(OP_BLOCK_OPEN, {1, 0xFF, 0xF0});
    rows.push_back({"block end past the code", a});
  }
  {
    Asm a;  // "}" of a LOOP returning past the code
    a.rec(OP_BLOCK_OPEN, {2, 14, 0}).rec(OP_BLOCK_CLOSE, {2, 0x00, 0x90});
    rows.push_back({"loop target past the code", a});
  }
  {
    Asm a;  // a record whose length runs past the code
    a.code = {0, 0, 200, OP_EXPRESSION, 0};
    rows.push_back({"record past the code", a});
  }
  {
    Asm a;  // an expression without its end token
    a.code = {0, 0, 4, OP_EXPRESSION, 0, 1, 245};
    rows.push_back({"expression without an end", a});
  }
  {
    Asm a;  // SELECT whose item offsets lie past the code
    // Item offsets 0x7000 and 0x7001 lie far past the code.
    std::vector<uint8_t> ops = {0xFF, 0xFF, 1};
    for (int v : {0x7000, 0x7001}) {
      auto b = le16(v);
      ops.insert(ops.end(), b.begin(), b.end());
    }
    a.rec(OP_SELECT, ops).rec(OP_END);
    rows.push_back({"choice items past the code", a});
  }
  {
    Asm a;  // SWITCH whose item offset points at a record that is no item
    std::vector<uint8_t> ops = {1};
    // Both item offsets are 0, the SWITCH record itself.
    for (int v : {0, 0}) {
      auto b = le16(v);
      ops.insert(ops.end(), b.begin(), b.end());
    }
    a.rec(OP_SWITCH, ops).rec(OP_END);
    rows.push_back({"choice item that is no item", a});
  }
  {
    Asm a;  // GO with a string index past the table: the label is "", not found; then the code ends
    // String 40 names nothing, so the label is empty and not found, and the run then reaches the
    // end.
    a.rec(OP_GO, le16(40));
    rows.push_back({"string past the table, then the end of the code", a});
  }
  for (auto& row : rows) {
    // Each row gets its final 0 byte. IfSkipState and BlockDepth are reset here because place_code
    // sets only the offset and the mode.
    row.image.code.push_back(0);
    IfSkipState = 0;
    BlockDepth = 0;
    place_code(row.image);
    // At most 20 instructions run; the row passes once the interpreter has stopped the game with
    // mode 0.
    for (int i = 0; i < 20 && GameMode == 1; ++i) RunScriptInstruction(0);
    EXPECT_EQ(GameMode, 0) << row.what;
    // The error names the script and where in its code it broke.
    EXPECT_EQ(LastScriptError.rfind("broken compiled code in script BROKEN at byte ", 0), 0u)
        << row.what << ": " << LastScriptError;
  }
}

TEST(ScriptImages, BrokenSubScriptEndsTheSubScriptOnly) {
  ASSERT_TRUE(scriptrun::install({{"MAIN", "@CALL2 SUB\n!V1=1\n"}, {"SUB", "!V2=1\n"}}));
  ASSERT_TRUE(scriptrun::start("MAIN"));
  // The CALL2 starts SUB in context 1.
  RunScriptInstruction(0);
  ASSERT_EQ(SubScriptActive(), 1);
  // An offset 5 past SUB's code makes the next step fail inside the sub script.
  ScriptOffset[1] = ScriptCodeSize[1] + 5;
  RunScriptInstruction(0);
  // Only the sub script ends; the mode stays 1 and MAIN goes on to set V1.
  EXPECT_EQ(SubScriptActive(), 0);
  EXPECT_EQ(GameMode, 1);
  scriptrun::run();
  EXPECT_EQ(VarV[1], 1);
}

TEST(ScriptImages, StringIndexPastTheTableReadsEmpty) {
  Asm a;
  // String numbers 99 and 1234 name no string.
  a.rec(OP_SPEAKER_NAME, le16(99)).rec(OP_TEXT, le16(1234)).rec(OP_END);
  a.code.push_back(0);
  place_code(a);
  RunScriptInstruction(0);
  EXPECT_EQ(PageSpeakerName, "");
  RunScriptInstruction(0);
  EXPECT_EQ(PendingMessage, "");
  // Mode stays 1, so reading a string past the table does not stop the game.
  EXPECT_EQ(GameMode, 1);
}

// ---- flow contract ---------------------------------------------------------------------------

TEST(ScriptFlow, ResultsAndSignalsPerCommand) {
  // result is what RunScriptInstruction returns, and run_on and yield are the RunOnCount and
  // YieldRequest it leaves. Each row runs only the first record of its source.
  struct Row {
    const char* source;
    int result;
    int run_on;
    int yield;
    int skip;  // SkipActive during the command
  } rows[] = {
      {"@BG pic,0\n", 0, 1, 0, 0},     {"@BG pic,1\n", 1, 0, 1, 0},   {"@BGKEEP pic,2\n", 1, 0, 1, 0},
      {"Text\n", 0, 0, 0, 0},          {"Text\n", 0, 1, 0, 1},        {"@VSYNC\n", 1, 0, 1, 0},
      {"@TRANS_SPR 1,100\n", 0, 1, 0, 0}, {"@ZOOM_SPR 1,100\n", 0, 1, 0, 0}, {"@OBJ_SET 1,a,0,0,0\n", 0, 1, 0, 0},
      {"@OBJ_DEL 1\n", 0, 1, 0, 0},    {"@CHAR 1,a,0,0\n", 0, 1, 0, 0}, {"@DEL_CHAR 1\n", 0, 1, 0, 0},
      {"@POS_SPR 1,2,3\n", 0, 1, 0, 0}, {"@FACE f,0\n", 0, 1, 0, 0},  {"@FACE f,1\n", 0, 0, 1, 0},
      {"@BGZOOM 256,0,0,0\n", 0, 1, 0, 0}, {"#c\n", 0, 1, 0, 0},       {"@GAME\n", 1, 0, 0, 0},
      {"@CLS\n", 1, 0, 0, 0},          {"@UPDATE 1\n", 1, 0, 1, 0},   {"@ANIM op\n", 1, 0, 1, 0},
      {"=\n", 1, 0, 0, 0},             {"@CLICK\n", 1, 0, 0, 0},      {"@WIN_OPEN 100\n", 1, 0, 0, 0},
      {"@MAINTENANCE 3\n", 1, 0, 0, 0}, {"@SE boom\n", 0, 0, 0, 0},   {"@MFADE 10,r\n", 1, 0, 0, 0},
      {"@MFADE 10,r\n", 0, 0, 0, 1},   {"@UNTIL\n", 1, 0, 0, 0},      {"@UNTIL\n", 0, 0, 0, 1},
  };
  for (const auto& row : rows) {
    load_source(row.source);
    RunOnCount = YieldRequest = WaitState = ScreenEffectState = 0;
    // Text, @MFADE and @UNTIL appear twice to show the effect of skipping. @MFADE and @UNTIL
    // return 1 normally and 0 while skipping, and a text line adds to RunOnCount only while
    // skipping.
    SkipActive = row.skip;
    int r = RunScriptInstruction(0);
    EXPECT_EQ(r, row.result) << row.source << " skip " << row.skip;
    EXPECT_EQ(RunOnCount, row.run_on) << row.source << " skip " << row.skip;
    EXPECT_EQ(YieldRequest, row.yield) << row.source << " skip " << row.skip;
    SkipActive = 0;
  }
}

TEST(ScriptFlow, SleepSetsTheTimerUnlessSkipping) {
  struct Row {
    int skip, fast, force, timer;
  } rows[] = {{0, 0, 0, 500}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 1, 500}, {1, 0, 1, 500}};
  // The timer gets 500 unless skipping or fast effects is on, and S_ForceEffects brings it back in
  // both cases. @SLEEP returns 1 either way.
  for (const auto& row : rows) {
    load_source("@SLEEP 500\n");
    SleepTimer = 0;
    SkipActive = row.skip;
    VarG[G_FastEffects] = row.fast;
    SysVar[S_ForceEffects] = row.force;
    EXPECT_EQ(RunScriptInstruction(0), 1);
    EXPECT_EQ(SleepTimer, row.timer);
  }
}

TEST(ScriptFlow, RefusalsChangeNothing) {
  load_source("!V1=1\n");
  struct Row {
    int32_t* cell;
    int value;
  } rows[] = {{&EffectObjectWait, 1}, {&WaitState, 2}, {&MovieWaitFlag, 1}, {&ScreenEffectState, 3}, {reinterpret_cast<int32_t*>(&WindowFade.frames), 4}};
  // Each of these cells, when nonzero, holds the script: the call returns 1 without running
  // "!V1=1" or moving the offset. Each is cleared again before the next row.
  for (const auto& row : rows) {
    *row.cell = row.value;
    EXPECT_EQ(RunScriptInstruction(0), 1);
    EXPECT_EQ(ScriptOffset[0], 0);
    EXPECT_EQ(VarV[1], 0);
    *row.cell = 0;
  }
  // Policy 1 holds the script for effect states 1 and 2 only; 2 never holds it.
  SysVar[S_EffectWaitPolicy] = 1;
  // Under policy 1, state 3 lets the assignment run.
  ScreenEffectState = 3;
  EXPECT_EQ(RunScriptInstruction(0), 0);
  EXPECT_EQ(VarV[1], 1);
  // The click wait of the staff roll mode does not hold the script.
  load_source("!V2=1\n");
  // WaitState 2 in mode 7 does not hold the script, and V2 is written.
  WaitState = 2;
  GameMode = 7;
  EXPECT_EQ(RunScriptInstruction(0), 0);
  EXPECT_EQ(VarV[2], 1);
}

TEST(ScriptFlow, SingleStepEndsEveryInstruction) {
  load_source("!V1=1\n!V2=1\n");
  SysVar[S_SingleStep] = 1;
  // With single step on, even a plain assignment returns 1; with it off, it returns 0.
  EXPECT_EQ(RunScriptInstruction(0), 1);
  SysVar[S_SingleStep] = 0;
  EXPECT_EQ(RunScriptInstruction(0), 0);
}

TEST(ScriptFlow, TextLineMovesTheSavePositionOfTheStoryOnly) {
  // MAIN shows a text line and calls SUB with CALL2; SUB runs an assignment and its own text line.
  ASSERT_TRUE(scriptrun::install({{"MAIN", "Hello\n@CALL2 SUB\n"}, {"SUB", "!V1=1\nSub text\n"}}));
  ASSERT_TRUE(scriptrun::start("MAIN"));
  RunScriptInstruction(0);
  // After the text line, S_LastInstructionOffset equals the story's offset.
  EXPECT_EQ(SysVar[S_LastInstructionOffset], ScriptOffset[0]);
  // WaitState is cleared by hand between steps so the page wait does not hold the next one.
  WaitState = 0;
  RunScriptInstruction(0);  // page wait
  WaitState = 0;
  RunScriptInstruction(0);  // CALL2
  // This is recorded after CALL2; the two steps in SUB leave it as it is.
  const int32_t story = SysVar[S_LastInstructionOffset];
  RunScriptInstruction(0);
  RunScriptInstruction(0);
  EXPECT_EQ(SysVar[S_LastInstructionOffset], story);
}

TEST(ScriptFlow, ChoiceShownWithHiddenAndCancelItems) {
  // The source items are Hidden (V1 is 0), One, cancel and Two.
  load_source("@SELECT\n{\n<(V1=1)Hidden\n<One\n<cancel\n<Two\n}\n");
  EXPECT_EQ(RunScriptInstruction(0), 1);
  EXPECT_EQ(YieldRequest, 1);
  // The choice opens a block, so its counts and texts sit at depth 1.
  EXPECT_EQ(BlockDepth, 1);
  EXPECT_EQ(ChoiceCounts[1], 2);
  EXPECT_EQ(ChoiceTexts[1][0], "One");
  EXPECT_EQ(ChoiceTexts[1][1], "Two");
  // ChoiceEnabled follows the four source items, while ChoiceTexts holds only the two shown.
  EXPECT_EQ(ChoiceEnabled[0], 0);
  EXPECT_EQ(ChoiceEnabled[1], 1);
  EXPECT_EQ(ChoiceEnabled[2], 0);
  EXPECT_EQ(ChoiceEnabled[3], 1);
  EXPECT_NE(ChoiceCancelTarget, 0);
}

TEST(ScriptFlow, DeepNestingStopsAtTheTableLimit) {
  // A script called from inside nine blocks that opens one more block stops.
  BlockDepth = 9;
  // The IF opens the tenth block, so the game stops with mode 0, V1 is not set and the depth stays
  // 9.
  load_source("@IF V0=0\n{\n!V1=1\n}\n");
  RunScriptInstruction(0);
  RunScriptInstruction(0);
  EXPECT_EQ(GameMode, 0);
  EXPECT_EQ(VarV[1], 0);
  EXPECT_EQ(BlockDepth, 9);
}

TEST(ScriptFlow, FlagCommandsStayInsideTheirSpaces) {
  load_source("@FLAGSET E,0,65535,1\n@FLAGSET F,9990,65535,1\n@FLAGSET S,990,65535,7\n@FLAGSET2 V,9998,1,2,3,4\n"
              "@READFLAG 1,-5,2147483647\n@FLAGSET E,5,6,0\n@OBJ -1,1,2\n");
  // Ranges are clipped to each space: E to 0..999, F to 9999, S to 999 and V to 9999. READFLAG's
  // range from -5 to INT_MAX marks up to the last read bit, and E5 is cleared again. The object
  // command with -1 leaves S193 unwritten and does not stop the game.
  for (int i = 0; i < 7; ++i) RunScriptInstruction(0);
  EXPECT_EQ(TestEFlag(999), 1);
  EXPECT_EQ(TestEFlag(5), 0);
  EXPECT_EQ(TestFFlag(9999), 1);
  EXPECT_EQ(SysVar[999], 7);
  EXPECT_EQ(VarV[9998], 1);
  EXPECT_EQ(VarV[9999], 2);
  EXPECT_EQ(TestReadFlag(kReadTextBitCount - 1), 1);
  EXPECT_EQ(SysVar[193], 0);
  EXPECT_EQ(GameMode, 1);
}

TEST(ScriptFlow, MaintenanceWritesNothing) {
  std::string dir = scriptfix::temp_dir("maint");
  // Runs in an empty temporary directory, which must still be empty after all four modes.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  load_source("@MAINTENANCE 0\n@MAINTENANCE 1\n@MAINTENANCE 2\n@MAINTENANCE 3\n");
  for (int i = 0; i < 4; ++i) RunScriptInstruction(0);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

namespace {
// Every address the launcher is asked to open, in order.
std::vector<std::string> launched;
// Records the address instead of opening it, and returns 0.
int record_launch(const std::string& url) {
  launched.push_back(url);
  return 0;
}
}  // namespace

TEST(ScriptFlow, WebOpensOnlyWebAddresses) {
  set_web_launcher(record_launch);
  for (const char* line : {"@WEB www.Example.com/Page\n", "@WEB C:\\Windows\\calc.exe\n", "@WEB rm\n"}) {
    load_source(line);
    EXPECT_EQ(RunScriptInstruction(0), 1);
  }
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], "http://www.Example.com/Page");
  // An address with a scheme keeps it; a space or the file scheme gives "".
  EXPECT_EQ(web_address_for("https://a.example/x?y=1"), "https://a.example/x?y=1");
  EXPECT_EQ(web_address_for("http://a b"), "");
  EXPECT_EQ(web_address_for("file:///etc/passwd"), "");
  // Clears the launcher for later tests.
  set_web_launcher(nullptr);
}

// ---- read-text marking and the voice-synchronised queue ------------------------------------

TEST(ScriptReadText, MarksLinesAndFollowsTheSkipPolicy) {
  // The first colour is for unread lines and the next for read ones.
  SysVar[S_TextColours] = 0x111;
  SysVar[S_TextColours + 1] = 0x222;
  ReadTextBase = 100;
  ScriptLine[0] = 5;
  VarG[G_ReadTextColourOn] = 1;
  SkipActive = 1;
  EXPECT_EQ(MarkLineReadAndGetTextColor(0), 0x111u);  // first time: unread colour, skip stops
  EXPECT_EQ(TestReadFlag(105), 1);
  EXPECT_EQ(SysVar[S_LineAlreadyRead], 0);
  EXPECT_EQ(SkipActive, 0);
  SkipActive = 1;
  EXPECT_EQ(MarkLineReadAndGetTextColor(0), 0x222u);  // read: read colour, skip goes on
  EXPECT_EQ(SysVar[S_LineAlreadyRead], 1);
  EXPECT_EQ(SkipActive, 1);
  // Policy 1 follows the player's request on read lines; policy 2 never stops at unread ones.
  VarG[G_SkipPolicy] = 1;
  // With policy 1 and no skip request, skipping stops even on a line already read.
  SkipRequest = 0;
  MarkLineReadAndGetTextColor(0);
  EXPECT_EQ(SkipActive, 0);
  VarG[G_SkipPolicy] = 2;
  SkipActive = 1;
  ScriptLine[0] = 6;
  MarkLineReadAndGetTextColor(0);
  EXPECT_EQ(SkipActive, 1);
  // A held skip key marks without changing skip and keeps S809 at 0.
  ForcedSkip = 1;
  ScriptLine[0] = 7;
  EXPECT_EQ(MarkLineReadAndGetTextColor(0), 0x111u);
  EXPECT_EQ(TestReadFlag(107), 1);
  EXPECT_EQ(SysVar[S_LineAlreadyRead], 0);
  ForcedSkip = 0;
  // A negative base tracks nothing and reports every line as read.
  ReadTextBase = -1;
  ScriptLine[0] = 9;
  MarkLineReadAndGetTextColor(0);
  EXPECT_EQ(SysVar[S_LineAlreadyRead], 1);
  EXPECT_EQ(TestReadFlag(8), 0);
  // A base that puts the line past the bitmap marks nothing.
  ReadTextBase = kReadTextBitCount - 2;
  // kReadTextBitCount - 2 + 60000 lies past the bitmap, so the line is not marked and reads as
  // unread.
  ScriptLine[0] = 60000;
  MarkLineReadAndGetTextColor(0);
  EXPECT_EQ(SysVar[S_LineAlreadyRead], 0);
}

namespace {
// A clock driven by the test: now_ms returns now, and sleep advances it instead of waiting.
struct FakeClock : ClockInterface {
  int64_t now = 0;
  int64_t now_ms() override { return now; }
  DateTime date_time() override { return DateTime{}; }
  void sleep(int ms) override { now += ms; }
};
}  // namespace

TEST(ScriptSyncQueue, CommandsRunInTimeOrderOnceEach) {
  FakeClock clock;
  set_clock(&clock);
  // The four SYNC commands follow a voice and are queued by time, not by source order; the time-0
  // entry has type 0.
  load_source("@CV v01\n@SYNC 1500,S,c\n@SYNC 500,T,girl,1,0\n@SYNC 1000,B,room,2\n@SYNC 0,W\n");
  for (int i = 0; i < 5; ++i) RunScriptInstruction(0);
  ASSERT_EQ(SyncQueue.count, 4);
  EXPECT_EQ(SyncQueue.entries[0].type, 0);  // time 0: an empty action
  EXPECT_EQ(SyncQueue.entries[1].time, 500);
  EXPECT_EQ(SyncQueue.entries[2].time, 1000);
  EXPECT_EQ(SyncQueue.entries[3].time, 1500);
  // At time 0, only the time-0 entry is due.
  RunDueSyncCommands();
  EXPECT_EQ(SyncQueue.next, 1);
  // At 600 ms the 500 ms entry runs, and the sprite name is stored upper-cased.
  clock.now += 600;
  RunDueSyncCommands();
  EXPECT_EQ(SyncQueue.next, 2);
  EXPECT_EQ(SpriteNames[1], "GIRL");
  EXPECT_EQ(SyncQueue.entries[1].b, 1);  // transition 0 shows with transition 1
  clock.now += 2000;
  RunDueSyncCommands();
  // By 2600 ms, two calls have run the 1000 and 1500 entries; a third call finds nothing more.
  RunDueSyncCommands();
  EXPECT_EQ(SyncQueue.next, 4);
  RunDueSyncCommands();
  EXPECT_EQ(SyncQueue.next, 4);  // each ran once
  // Twenty more commands are cut at kSyncQueueCapacity.
  for (int i = 0; i < 20; ++i) QueueSyncCommand(i, 3, "X", 0, 0);
  EXPECT_EQ(SyncQueue.count, kSyncQueueCapacity);
  // A new voice empties the queue, so the next voice's commands find room; so does its end.
  PlayVoice("A01");
  // PlayVoice resets both the count and next.
  EXPECT_EQ(SyncQueue.count, 0);
  EXPECT_EQ(SyncQueue.next, 0);
  QueueSyncCommand(5, 3, "Y", 0, 0);
  EXPECT_EQ(SyncQueue.count, 1);
  StopVoice();
  EXPECT_EQ(SyncQueue.count, 0);
  set_clock(nullptr);
}

TEST(ScriptSyncQueue, ANewVoiceOrAStoppedVoiceDiscardsWhatHasNotRun) {
  FakeClock clock;
  set_clock(&clock);
  load_source("@CV v01\n@SYNC 500,S,a\n@SYNC 1500,S,b\n@CV v02\n@SYNC 100,S,c\n@CV v03\n@SYNC 200,S,d\n");
  // These run the first voice and its two commands.
  for (int i = 0; i < 3; ++i) RunScriptInstruction(0);
  ASSERT_EQ(SyncQueue.count, 2);
  clock.now += 600;
  // The 500 ms command runs while the 1500 ms one waits.
  RunDueSyncCommands();
  ASSERT_EQ(SyncQueue.next, 1);
  // The next voice line: the command at 1500 ms of the last one never runs.
  RunScriptInstruction(0);
  // @CV v02 empties the queue before its own command is queued.
  EXPECT_EQ(SyncQueue.count, 0);
  EXPECT_EQ(SyncQueue.next, 0);
  RunScriptInstruction(0);
  ASSERT_EQ(SyncQueue.count, 1);
  // The text is stored upper-cased, so "c" becomes "C".
  EXPECT_EQ(SyncQueue.entries[0].text, "C");
  // While skipping no voice starts, so nothing is discarded.
  SkipActive = 1;
  // @CV v03 while skipping leaves the queue alone, so @SYNC d adds a second entry.
  RunScriptInstruction(0);
  EXPECT_EQ(SyncQueue.count, 1);
  SkipActive = 0;
  RunScriptInstruction(0);
  EXPECT_EQ(SyncQueue.count, 2);
  // A stopped voice (a click, a key, the scene reset) discards them too.
  StopVoice();
  EXPECT_EQ(SyncQueue.count, 0);
  EXPECT_EQ(SyncQueue.next, 0);
  set_clock(nullptr);
}

TEST(ScriptVariables, QDrawsFollowTheSeededGenerator) {
  // After seeding, each Q draw steps state = state * 22695477 + 1 and takes bits 16..30 modulo the
  // Q number, 37 here. The test replays that on its own copy of RandomState.
  SeedRandom(99);
  uint32_t state = RandomState;
  for (int i = 0; i < 100; ++i) {
    state = state * 22695477u + 1u;
    int expected = static_cast<int>((state >> 16) & 0x7FFF) % 37;
    EXPECT_EQ(GetVariable(kVarQBase + 37), expected);
  }
  // As a command operand Q n is the number itself and draws nothing.
  uint32_t before = RandomState;
  // Q37 read as an operand returns 37 and leaves RandomState as it was.
  EXPECT_EQ(GetOperandValue(kVarQBase + 37), 37);
  EXPECT_EQ(RandomState, before);
}
