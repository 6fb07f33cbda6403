#include "interpreter/script_interp.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "core/debug_log.h"
#include "core/loop_hooks.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "core/save_format.h"

#include "extras/extras.h"
#include "graphics/picture_cache.h"
#include "graphics/effect_objects.h"
#include "screens/graphics_restore.h"
#include "interpreter/picture_scroll.h"
#include "graphics/background.h"
#include "graphics/bg_animation.h"
#include "graphics/composer.h"
#include "graphics/message_layout.h"
#include "graphics/movie.h"
#include "graphics/new_game.h"
#include "graphics/movie.h"
#include "graphics/scene_objects.h"
#include "graphics/text_page.h"
#include "graphics/text_window.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/web_open.h"
#include "screens/screens.h"
#include "interpreter/read_text.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "script/script_expr.h"
#include "script/script_format.h"
#include "script/script_vars.h"
#include "script/sync_queue.h"
#include "sound/sound.h"
#include "screens/scene_reset.h"

void RunDeveloperBuild(int) {}

namespace {

// Whether the break target of a depth was set by the choice block open at that depth.
bool BlockChoiceOpen[kMaxBlockDepth];

const char kReturnError[] =
    "\x83\x6c\x83\x58\x83\x67\x83\x47\x83\x89\x81\x5b\x82\xc5\x83\x8a\x83\x5e\x81\x5b\x83\x93\x82\xc5\x82\xab\x82\xc8\x82\xa2";
const char kBrokenCode[] = "broken compiled code";

std::string label_message(const std::string& label) { return std::string("\x83\x89\x83\x78\x83\x8b:") + label; }

// "broken compiled code in script NAME at byte N of its code: what is wrong", which the error
// reporter puts after the place of the instruction (when one was read).
std::string broken_code(int c, int32_t at, const std::string& what) {
  return std::string(kBrokenCode) + " in script " + ScriptNames[c] + " at byte " + std::to_string(at) +
         " of its code: " + what;
}

const char kOperandPastRecord[] = "an operand runs past the end of its record";

// Operand reader bounded by the record.
struct Operands {
  int c;
  int32_t pos;
  int32_t end;
  bool bad = false;
  const char* fault = nullptr;  // what made it bad first
  void fail(const char* why) {
    if (!bad) fault = why;
    bad = true;
  }
  uint8_t u8() {
    if (pos + 1 > end) {
      fail(kOperandPastRecord);
      return 0;
    }
    return ScriptCode[c][pos++];
  }
  uint16_t u16() {
    if (pos + 2 > end) {
      fail(kOperandPastRecord);
      pos = end;
      return 0;
    }
    uint16_t v = ReadLe16(&ScriptCode[c][pos]);
    pos += 2;
    return v;
  }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() {
    if (pos + 4 > end) {
      fail(kOperandPastRecord);
      pos = end;
      return 0;
    }
    int32_t v = static_cast<int32_t>(ReadLe32(&ScriptCode[c][pos]));
    pos += 4;
    return v;
  }
  // A string operand: the empty string for a negative index or one past the table.
  std::string str() {
    int16_t i = i16();
    return i < 0 ? std::string() : ScriptString(c, i);
  }
  int16_t str_index(std::string& out) {
    int16_t i = i16();
    out = i < 0 ? std::string() : ScriptString(c, i);
    return i;
  }
};

bool valid_target(int c, int32_t t) { return t >= 0 && t < ScriptCodeSize[c]; }

// A record start that lies inside the code with its whole length.
bool valid_record(int c, int32_t at, int32_t* end = nullptr) {
  if (at < 0 || at + 4 > ScriptCodeSize[c]) return false;
  int len = ScriptCode[c][at + 2];
  if (len == 0 || at + 3 + len > ScriptCodeSize[c]) return false;
  if (end) *end = at + 3 + len;
  return true;
}

// The sub-scripts (upper-cased "NAME" or "NAME:LABEL") that a running sub-script started one from
// another, the first by a CALL2 of the main script, since anything last waited: a CALL2 that starts
// one of them again loops.
std::set<std::string> SubScriptChain;

// The block depth of the script that started the running sub-script, at its CALL2: the
// sub-script's blocks open above it, and whatever leaves the sub-script's blocks (its end, a
// CALL2 that puts another sub-script in its place, a jump to one of its labels, a CALL that ends
// it) goes back to it, so that a sub-script that ends or starts itself again from inside a block
// leaves no block open behind it.
int32_t SubScriptBaseDepth = 0;

void end_sub_script() {
  SubScriptName.clear();
  SetSubScriptActive(0);
  SubScriptChain.clear();
  BlockDepth = SubScriptBaseDepth;
}

// Whether lines of the running sub-script would run after its instruction that ends at from, had
// that instruction not ended or replaced it. What runs nothing does not count: comments, empty
// lines, labels, the "}" of an IF or choice block, the end of a choice item's body (which goes to
// its block's "}"), an ELSE part (which is skipped after the lines above it ran) and the END that
// ends the sub-script. A "}" that goes back to its LOOP, or any other line, would run.
bool sub_script_lines_follow(int32_t from) {
  const int c = 1;
  int skip = IfSkipState;
  int32_t depth = BlockDepth;
  for (int32_t at = from, end = 0;; at = end) {
    if (!valid_record(c, at, &end)) return false;  // the code ends (or is broken there)
    const uint8_t op = ScriptCode[c][at + 3];
    if (skip == 1 && op != OP_BLOCK_OPEN) {
      skip = 0;
      continue;
    }
    switch (op) {
      case OP_NOP: case OP_COMMENT: case OP_EMPTY_LINE: case OP_LABEL:
        break;
      case OP_END:
        return false;
      case OP_ELSE:
        skip = skip == 2 ? 0 : 1;
        break;
      case OP_BLOCK_OPEN: {
        if (end - at < 7) return true;
        if (skip != 1) {  // a "{" that no test governs: its lines run
          ++depth;
          break;
        }
        const int32_t after = ReadLe16(&ScriptCode[c][at + 5]);
        if (after <= at) return true;
        end = after;
        skip = 2;
        break;
      }
      case OP_BLOCK_CLOSE:
        if (end - at < 7 || ScriptCode[c][at + 4] == BLOCK_LOOP || depth <= SubScriptBaseDepth) return true;
        --depth;
        break;
      case OP_CHOICE_ITEM: {
        // The body of the chosen item ends here, at its block's "}".
        if (depth <= SubScriptBaseDepth || depth > BlockDepth || depth >= kMaxBlockDepth) return true;
        const int32_t close = BlockBreakTargets[depth];
        if (close <= at) return true;
        end = close;
        break;
      }
      default:
        return true;
    }
  }
}

// The place of the instruction being run, which script errors name, for as long as it runs.
class RunningPlace {
 public:
  RunningPlace(const std::string& name, int32_t line) : name_(RunningScriptName), line_(RunningScriptLine) {
    RunningScriptName = name;
    RunningScriptLine = line;
  }
  ~RunningPlace() {
    RunningScriptName = std::move(name_);
    RunningScriptLine = line_;
  }
  RunningPlace(const RunningPlace&) = delete;
  RunningPlace& operator=(const RunningPlace&) = delete;

 private:
  std::string name_;
  int32_t line_;
};

// The script places (script name, source line) whose slot number was already reported.
std::set<std::pair<std::string, int32_t>> SlotErrorPlaces;

// A slot, channel or name field that a command names: false when it lies outside lo..hi, which
// the engine holds. The command then does what its own unit does with such a number (mostly
// nothing), and the script goes on. The place is reported once per session, however often it
// runs (a loop, a command the script passes each frame): "KEYWORD: what N out of range (lo..hi)".
bool slot_in_range(int value, int lo, int hi, const char* keyword, const char* what) {
  if (value >= lo && value <= hi) return true;
  if (SlotErrorPlaces.emplace(RunningScriptName, RunningScriptLine).second)
    ReportScriptError(1, std::string(keyword) + ": " + what + " " + std::to_string(value) + " out of range (" +
                             std::to_string(lo) + ".." + std::to_string(hi) + ")");
  return false;
}

// The places and words of the flow errors already said (a loop, a call too deep, a jump inside a
// sub-script), each said once a run however often the script passes there.
std::set<std::string> FlowErrorsSaid;

// Says a flow error of the instruction being run once: on standard error after its place, and in
// the error log.
void say_flow_error(const std::string& message) {
  const std::string placed = SourcePlace(RunningScriptName, RunningScriptLine) + message;
  if (!FlowErrorsSaid.insert(placed).second) return;
  ReportScriptError(1, message);
  AddErrorLogLineOnce(placed, message);
}

// The work of the instruction being run, when it goes to no disk: 1 for a plain instruction,
// kCommandWork for a command another unit carries out.
int64_t RunningInstructionWork = 1;

// Instructions the interpreter carries out itself (flow, blocks, tests, cells, waits): they cost
// a plain instruction's work. Every other opcode hands its operands to another unit.
bool plain_instruction(uint8_t op) {
  switch (op) {
    case OP_NOP: case OP_COMMENT: case OP_EMPTY_LINE: case OP_PAGE_WAIT: case OP_CLICK_WAIT: case OP_EXPRESSION:
    case OP_LABEL: case OP_BLOCK_OPEN: case OP_BLOCK_CLOSE: case OP_CHOICE_ITEM: case OP_UNKNOWN_COMMAND:
    case OP_XFADE: case OP_GO: case OP_IF: case OP_ELSE: case OP_STOP: case OP_SLEEP: case OP_UNTIL: case OP_LOOP:
    case OP_SWITCH: case OP_BRING: case OP_DBG_MODE: case OP_CJMP: case OP_WATCH: case OP_WINDOW_RECORD:
    case OP_OBJECT_RECORD: case OP_BREAK: case OP_TW_SET: case OP_VSYNC: case OP_OBJ: case OP_GAME: case OP_CLICK:
    case OP_TRANS_SPR: case OP_ZOOM_SPR: case OP_SAVE_THMB: case OP_SET_SPR: case OP_EXIT_KAISO: case OP_FLAGSET:
    case OP_FLAGSET2: case OP_SYNC:
      return true;
    default:
      return false;
  }
}

// Broken code or nesting: the script stops (a sub-script ends instead).
int stop_broken(int c, const std::string& message) {
  ReportScriptError(1, message);
  if (c == 1 && SubScriptActive()) {
    end_sub_script();
  } else {
    GameMode = 0;
  }
  return 1;
}


}  // namespace

namespace {

// One instruction of RunScriptInstruction.
int run_instruction(int context) {
  int c = SubScriptActive() ? 1 : context;
  if (c < 0 || c >= kScriptContextCount) return 1;

  // Refusals: nothing changes while one of these holds.
  if (EffectObjectWait != 0) return 1;
  if (WaitState != 0 && GameMode != 7) return 1;
  if (MovieWaitFlag != 0) return 1;
  const int32_t policy = SysVar[S_EffectWaitPolicy];
  if (policy == 0 && ScreenEffectState != 0) return 1;
  if (policy == 1 && (ScreenEffectState == 1 || ScreenEffectState == 2)) return 1;
  if (WindowFade.frames != 0) return 1;

  const int32_t start = ScriptOffset[c];
  int32_t record_end = 0;
  if (!valid_record(c, start, &record_end))
    return stop_broken(c, broken_code(c, start, start < 0 || start >= ScriptCodeSize[c]
                                                     ? "the next instruction lies outside its code"
                                                     : "the record there runs past the end of its code"));
  if (c == 0) SysVar[S_LastInstructionOffset] = start;
  CurrentOffset = start;
  ScriptLine[c] = ReadLe16(&ScriptCode[c][start]);
  const RunningPlace place(ScriptNames[c], ScriptLine[c]);
  const uint8_t op = ScriptCode[c][start + 3];
  CurrentOffset = start + 4;
  RunningInstructionWork = plain_instruction(op) ? 1 : kCommandWork;

  if (IfSkipState == 1 && op != OP_BLOCK_OPEN) {
    IfSkipState = 0;
    ScriptOffset[c] = record_end;
    return 0;
  }

  ScriptCodeFault = false;
  Operands r{c, start + 4, record_end};
  const uint32_t generation = ScriptLoadGeneration[c];
  int out_c = c;             // the context whose position the instruction sets
  int32_t next = record_end;  // its next position
  bool own_position = false;  // the handler loaded a script and set the position itself
  enum { NEXT, STOP, GO } flow = NEXT;

  auto run_on = [] { RunOnCount = 1; };
  auto yield = [] { YieldRequest = 1; };
  auto go = [&](int32_t target) {
    if (!valid_target(c, target)) {
      r.fail("it jumps outside its code");
      return;
    }
    next = target;
    flow = GO;
  };
  auto eval = [&](int mode) {
    CurrentOffset = r.pos;
    int v = EvaluateExpression(mode, c);
    if (ScriptCodeFault || CurrentOffset > r.end) r.fail("its expression runs past the end of its record");
    r.pos = CurrentOffset;
    return v;
  };
  // A jump or call of the main script that started has ended a running sub-script; one whose
  // target is missing changed nothing, and the sub-script goes on after the command.
  auto started_main_script = [&]() {
    out_c = 0;
    next = ScriptOffset[0];
    own_position = true;
  };

  switch (op) {
    case OP_TEXT: {
      std::string text = SubstituteNames(r.str());
      if (GameMode == 7) {
        AddStaffRollLine(text);
        flow = STOP;
        break;
      }
      PendingMessage = text;
      ScriptOffset[c] = record_end;
      if (c == 0) SysVar[S_LastInstructionOffset] = record_end;
      TextColour = MarkLineReadAndGetTextColor(c);
      if (SkipActive) run_on();
      LayoutMessage();
      break;
    }
    case OP_COMMENT:
      r.i16();
      run_on();
      break;
    case OP_EMPTY_LINE:
      if (GameMode == 7) AddStaffRollLine(std::string());
      break;
    case OP_PAGE_WAIT:
      if (EngineConfig.AutoWaitFromPageLength) SetAutoModeWait(AutoTextLength);
      AutoTextLength = 0;
      WaitState = 1;
      flow = STOP;
      break;
    case OP_CLICK_WAIT:
    case OP_CLICK:
      WaitState = 2;
      SetAutoModeWait(20);
      if (op == OP_CLICK_WAIT) AutoTextLength = 0;
      flow = STOP;
      break;
    case OP_EXPRESSION:
      eval(kExprAssign);
      break;
    case OP_LABEL:
      r.u8();
      break;
    case OP_BLOCK_OPEN: {
      r.u8();
      int32_t end = r.u16();
      if (r.bad) break;
      if (IfSkipState == 1) {
        IfSkipState = 2;
        go(end);
        break;
      }
      if (BlockDepth < 0 || BlockDepth >= kMaxBlockDepth - 1) return stop_broken(c, kBlockNestErrorMessage);
      ++BlockDepth;
      BlockChoiceOpen[BlockDepth] = false;
      break;
    }
    case OP_BLOCK_CLOSE: {
      uint8_t kind = r.u8();
      int32_t target = r.u16();
      if (r.bad) break;
      if (BlockDepth < 1 || BlockDepth >= kMaxBlockDepth) {
        ReportScriptError(1, kBlockNestErrorMessage);
        GameMode = 0;
        BlockDepth = 0;
        SysVar[S_BlockDepthCopy] = 0;
        flow = STOP;
        break;
      }
      BlockChoiceOpen[BlockDepth] = false;
      --BlockDepth;
      SysVar[S_BlockDepthCopy] = BlockDepth;
      if (kind == BLOCK_LOOP) go(target);
      break;
    }
    case OP_CHOICE_ITEM:
      // The end of the chosen item's body: leave the block through its "}" record.
      if (BlockDepth < 0 || BlockDepth >= kMaxBlockDepth) return stop_broken(c, kBlockNestErrorMessage);
      go(BlockBreakTargets[BlockDepth]);
      break;
    case OP_BREAK:
      // BREAK leaves the choice block open at this depth; anywhere else it does nothing.
      if (BlockDepth >= 0 && BlockDepth < kMaxBlockDepth && BlockChoiceOpen[BlockDepth])
        go(BlockBreakTargets[BlockDepth]);
      break;
    case OP_SPEAKER_PLAYER:
    case OP_SPEAKER_NAME: {
      std::string name;
      if (op == OP_SPEAKER_PLAYER) {
        uint8_t n = r.u8();
        if (n < 4) name = EngineConfig.EngineConfigNames[n];
      } else {
        name = SubstituteNames(r.str());
      }
      uint32_t colour = MarkLineReadAndGetTextColor(c);
      ShowNamePlate(name, static_cast<int>(colour));
      PageSpeakerName = name;
      break;
    }
    case OP_UNKNOWN_COMMAND:
      r.i16();
      break;
    case OP_BG:
    case OP_BGKEEP: {
      int e = r.u8();
      std::string name = r.str();
      if (r.bad) break;
      if (GameMode == 7) {
        SetStaffRollPicture(name);
        flow = STOP;
        break;
      }
      NamePlateState = 0;
      SpeakerName.clear();
      if (VarG[G_FastEffects] && e != 0 && SysVar[S_ForceEffects] == 0) e = 4;
      if (op == OP_BG && SpriteCount > 0) ClearSprites(0);
      SetBackground(name, e);
      if (e != 0) {
        yield();
        flow = STOP;
      }
      break;
    }
    case OP_SPR: {
      int transition = r.u8();
      int n = r.u8();
      std::vector<int16_t> idx;
      std::vector<std::string> names;
      for (int k = 0; k < n; ++k) {
        std::string s;
        idx.push_back(r.str_index(s));
        names.push_back(s);
      }
      if (r.bad) break;
      if (n > kStandingSpriteSlots) {
        ReportScriptError(1, broken_code(c, start, "it names " + std::to_string(n) + " sprites, more than " +
                                                       std::to_string(kStandingSpriteSlots)));
        n = kStandingSpriteSlots;
      }
      PageScriptLine = ScriptLine[c];
      NamePlateState = 0;
      SpeakerName.clear();
      SpriteCount = n;
      for (int k = 0; k < n; ++k) {
        if (idx[static_cast<size_t>(k)] < 0)
          SpriteNames[k].clear();
        else if (names[static_cast<size_t>(k)] != "-")
          SpriteNames[k] = names[static_cast<size_t>(k)];
      }
      SetSprites(transition);
      break;
    }
    case OP_CLRS: {
      int tr = r.u8();
      if (!r.bad) ClearSprites(tr);
      break;
    }
    case OP_CV: {
      std::string name = r.str();
      if (r.bad) break;
      if (!SkipActive) {
        SyncQueue.voice_start = get_now_ms();
        PlayVoice(name);
      }
      LastVoiceName = name;
      if (SysVar[S_PlayState] != 0) PageVoiceNames = name;
      break;
    }
    case OP_SE: {
      std::string name = r.str();
      if (!r.bad) PlaySE(name);
      break;
    }
    case OP_SELOOP: {
      std::string name = r.str();
      int ch = r.u8();
      if (r.bad || !slot_in_range(ch, 0, kLoopSeChannels - 1, "SELOOP", "loop channel")) break;
      if (name == "0") name.clear();
      PlayLoopSE(name, ch);
      break;
    }
    case OP_SEOFF: {
      int ch = r.u8();
      if (r.bad) break;
      // Another channel stops nothing (the loop sound unit forgets the loop's name all the same).
      if (ch != 255) slot_in_range(ch, 0, kLoopSeChannels - 1, "SEOFF", "loop channel");
      StopLoopSE(ch);
      if (ch == 255) StopSEWithFade();
      break;
    }
    case OP_MUSIC: {
      int n = r.i16();
      if (r.bad) break;
      if (n < 0)
        FadeOutBGM(-n);
      else
        PlayBGM(n);
      break;
    }
    case OP_JMP: {
      int sub = r.u8();
      std::string target = r.str();
      if (r.bad) break;
      if (sub == 0) {
        ReleaseSceneResources(0);
        RestoreAllGraphics(1);
      }
      if (SysVar[S_PlayState] == 2) {
        ReturnToViewer();
        flow = STOP;
        break;
      }
      const bool in_sub_script = c == 1 && SubScriptActive();
      const bool lines_follow = in_sub_script && sub_script_lines_follow(record_end);
      if (RunScript(target, 0) == 0) {
        if (in_sub_script)
          say_flow_error(std::string(sub == 1 ? "CHAIN " : "JMP ") + target + " inside a sub-script ends it: " +
                         (lines_follow ? "neither the rest of the sub-script nor the script after its CALL2 is run"
                                       : "the script after its CALL2 is not run"));
        started_main_script();
      }
      SetupSpritePositions();
      break;
    }
    case OP_CALL: {
      std::string target = r.str();
      if (r.bad) break;
      // The return point; from a sub-script the story resumes after its CALL2.
      if (c == 0) ScriptOffset[0] = record_end;
      // The call stack holds ten levels: a call from the tenth is not made, and the script goes
      // on after it.
      const bool too_deep = CallDepth >= kCallStackDepth;
      const bool in_sub_script = c == 1 && SubScriptActive();
      // A call made from a sub-script ends it: the called script comes back into the script that
      // started the sub-script, at the block depth of its CALL2.
      const bool lines_follow = in_sub_script && sub_script_lines_follow(record_end);
      const int32_t depth = BlockDepth;
      if (in_sub_script) BlockDepth = SubScriptBaseDepth;
      if (RunScript(target, 1) == 0) {
        // With nothing of the sub-script after it, the call does what it would have done there.
        if (lines_follow)
          say_flow_error("CALL " + target +
                         " inside a sub-script ends it: the rest of the sub-script is not run (after " + target +
                         " the story goes on after the CALL2)");
        started_main_script();
      } else {
        BlockDepth = depth;  // not made: the sub-script goes on where it is
        if (too_deep)
          say_flow_error("CALL " + target + " not made: calls nest at most " + std::to_string(kCallStackDepth) +
                         " deep");
      }
      SetupSpritePositions();
      break;
    }
    case OP_GO: {
      std::string label = r.str();
      if (r.bad) break;
      int i = FindScriptLabel(c, label);
      if (i < 0) {
        ReportScriptError(1, label_message(label));
        break;
      }
      go(ScriptLabelOffsets[c][i]);
      // The jump leaves every block of its script: those of a sub-script, down to the depth of
      // its CALL2.
      if (flow == GO && c == 1 && SubScriptActive())
        BlockDepth = SubScriptBaseDepth;
      else if (flow == GO && CallDepth >= 0 && CallDepth <= kCallStackDepth)
        BlockDepth = CallBlockDepths[CallDepth];
      break;
    }
    case OP_IF:
    case OP_LOOP: {
      int v = eval(kExprCondition);
      if (!r.bad) IfSkipState = 1 - (v ? 1 : 0);
      break;
    }
    case OP_ELSE:
      IfSkipState = IfSkipState == 2 ? 0 : 1;
      break;
    case OP_END: {
      if (SubScriptActive()) {
        end_sub_script();
        return 0;
      }
      // The replayed scene's own END: it runs one call level above the script that started the
      // replay.
      if (CallDepth == ReplayCallDepth + 1 && SysVar[S_PlayState] == 2) {
        ReturnToViewer();
        flow = STOP;
        break;
      }
      SaveThumbName.clear();
      if (CallDepth > 0) {
        if (CallDepth > kCallStackDepth) return stop_broken(c, kReturnError);
        BlockDepth = CallBlockDepths[CallDepth];
        CallDepth -= 1;
        if (LoadScript(CallStackNames[CallDepth], 0) != 0 || !valid_target(0, CallReturnOffsets[CallDepth]))
          return stop_broken(0, kReturnError);
        ScriptOffset[0] = CallReturnOffsets[CallDepth];
        return 1;
      }
      ReportScriptError(1, kReturnError);
      GameMode = 0;
      break;
    }
    case OP_STOP:
      SkipActive = 0;
      SysVar[S_ScriptSkipFlag] = 0;
      flow = STOP;
      break;
    case OP_SELECT:
    case OP_CLICKMAP:
    case OP_SWITCH:
    case OP_CJMP: {
      if (NamePlateState == 2) {
        NamePlateState = 0;
        SpeakerName.clear();
      }
      int32_t sel = 0;
      std::string map_name;
      if (op == OP_SELECT || op == OP_CJMP) {
        int var = r.u16();
        if (var != kNoVariable) {
          sel = GetVariable(var);
          if (op == OP_CJMP) sel = static_cast<int32_t>(static_cast<uint32_t>(sel) + 1u);
        }
      } else if (op == OP_CLICKMAP) {
        map_name = r.str();
      }
      int n = r.u8();
      std::vector<int32_t> offsets;
      for (int k = 0; k <= n; ++k) offsets.push_back(r.u16());
      if (r.bad) break;
      if (BlockDepth < 0 || BlockDepth >= kMaxBlockDepth - 1) return stop_broken(c, kBlockNestErrorMessage);
      ChoiceCancelTarget = 0;
      BlockDepth += 1;
      SysVar[S_BlockDepthCopy] = BlockDepth;
      const int d = BlockDepth;
      std::vector<int32_t> bodies(static_cast<size_t>(n), 0);
      int v = 0;
      int32_t switch_target = -1;
      for (int k = 0; k < n; ++k) {
        const int32_t o = offsets[static_cast<size_t>(k)];
        int32_t item_end = 0;
        if (!valid_record(c, o, &item_end) || ScriptCode[c][o + 3] != OP_CHOICE_ITEM) {
          r.fail("a choice item it names is not a choice item of its code");
          break;
        }
        Operands item{c, o + 4, item_end};
        std::string text = item.str();
        if (k < kMaxChoiceItems) ChoiceEnabled[k] = 1;
        bool visible = true;
        int32_t body = o + 7;
        bool has_condition = item.pos < item_end && ScriptCode[c][item.pos] != TOK_END;
        if (has_condition) {
          CurrentOffset = item.pos;
          int holds = EvaluateExpression(kExprCondition, c);
          if (ScriptCodeFault || CurrentOffset > item_end) {
            r.fail("the condition of one of its choice items runs past the end of that item's record");
            break;
          }
          body = CurrentOffset;
          visible = holds != 0;
          if (visible && op == OP_SWITCH && switch_target < 0) switch_target = body;
        }
        bodies[static_cast<size_t>(k)] = body;
        if (item.bad) {
          r.fail("an operand of one of its choice items runs past the end of that item's record");
          break;
        }
        if (k >= kMaxChoiceItems) continue;  // items after the 30th are not shown
        if (!visible) {
          ChoiceEnabled[k] = 0;
          continue;
        }
        if (sjis_equal_nocase(text, "CANCEL")) {
          ChoiceEnabled[k] = 0;
          ChoiceCancelTarget = body;
          continue;
        }
        if (v < kMaxChoiceItems) {
          ChoiceTexts[d][v] = text;
          ChoiceTargets[d][v] = body;
          ++v;
        }
      }
      if (r.bad) break;
      const int32_t close = offsets[static_cast<size_t>(n)];
      if (!valid_target(c, close)) {
        r.fail("the end of its choice block lies outside its code");
        break;
      }
      BlockBreakTargets[d] = close;
      BlockChoiceOpen[d] = true;
      if (op == OP_SWITCH) {
        go(switch_target >= 0 ? switch_target : close);
        break;
      }
      if (op == OP_CJMP) {
        // A selector outside the items leaves the block through its "}".
        go(sel >= 1 && sel <= n ? bodies[static_cast<size_t>(sel - 1)] : close);
        break;
      }
      if (op == OP_SELECT && sel >= 1 && sel <= n) {
        go(bodies[static_cast<size_t>(sel - 1)]);
        break;
      }
      ChoiceCounts[d] = v;
      // Items past the block's own are none of its items (a map may have more areas).
      for (int k = n; k < kMaxChoiceItems; ++k) ChoiceEnabled[k] = 0;
      if (op == OP_SELECT)
        ShowTextChoices();
      else
        StartMapChoice(map_name);
      // The position waits at the block's "}": a decision moves it to the chosen item's body,
      // and a screen that did not open (nothing to choose, a missing map) or that closes
      // without a decision leaves the block there.
      if (GameMode == 1) {
        ChoiceCancelTarget = 0;
        go(close);
        break;
      }
      next = close;
      RunOnCount = 0;
      yield();
      flow = STOP;
      break;
    }
    case OP_SHAKE: {
      int mode = r.u8();
      int amp = r.i16() & 0xFF;
      int dur = r.i16() & 0xFF;
      if (r.bad) break;
      ShakeState.mode = mode + 1;
      ShakeState.amplitude = amp == 0 ? 10 : amp;
      int d = (dur == 0 ? 80 : dur) / 10;
      if (SkipActive) d /= 2;
      if (d == 0) d = 2;
      ShakeState.count = d;
      ShakeState.divisor = d;
      ScreenEffectState = 1;
      break;
    }
    case OP_WIN_OPEN:
    case OP_WIN_CLOSE: {
      int ms = r.i16();
      if (r.bad) break;
      if (op == OP_WIN_OPEN)
        ShowTextWindow(ms);
      else
        HideTextWindow(ms);
      flow = STOP;
      break;
    }
    case OP_SLEEP: {
      int ms = r.i16();
      if (r.bad) break;
      if ((!SkipActive && !VarG[G_FastEffects]) || SysVar[S_ForceEffects]) SleepTimer = ms;
      if (GameMode == 7) StopStaffRollScroll();
      flow = STOP;
      break;
    }
    case OP_UNTIL: {
      int kind = r.u8();
      if (r.bad || SkipActive) break;
      const bool zoom = SysVar[S_BgZoomSteps] != 0;
      switch (kind) {
        case 0:
          if (IsVoicePlaying() || IsSEPlaying())
            WaitState = 5;
          else if (zoom)
            WaitState = 7;
          break;
        case 1: if (IsVoicePlaying()) WaitState = 3; break;
        case 2: if (IsSEPlaying()) WaitState = 4; break;
        case 3: if (zoom) WaitState = 7; break;
        default: break;
      }
      flow = STOP;
      break;
    }
    case OP_GAMEINIT:
      ResetGameVariables();
      CheckNoSaveFiles();
      break;
    case OP_BRING: {
      r.u8();
      int n = r.u8();
      std::vector<int> steps;
      for (int i = 0; i < n; ++i) steps.push_back(r.u8());
      if (r.bad) break;
      if (n == 0) {
        for (int i = 0; i < kStandingSpriteSlots; ++i) SpriteZoom[i] = 256;
      } else {
        SysVar[S_BringCount] = n;
        for (int i = 0; i < n && i < kStandingSpriteSlots; ++i) SpriteZoom[i] = steps[static_cast<size_t>(i)] * 64 + 256;
      }
      break;
    }
    case OP_TITLE: {
      std::string text = r.str();
      if (r.bad) break;
      EngineConfig.ChapterTitle = text;
      ReleaseSceneResources(0);
      break;
    }
    case OP_SAVECTRL: {
      int level = r.u8();
      if (r.bad) break;
      ScriptMenuReady = 1;
      SysVar[S_SaveLockLevel] = level;
      UpdateMenuItemStates(0);
      break;
    }
    case OP_MASK: {
      std::string name = r.str();
      if (!r.bad) SetMaskImage(name);
      break;
    }
    case OP_MAP: {
      std::string name = r.str();
      if (r.bad) break;
      if (PopupMenuType == 1) ClosePopupMenu();
      StartBattle(name);
      flow = STOP;
      break;
    }
    case OP_DBG_MODE:
      r.u8();
      break;
    case OP_WATCH: {
      int v = r.u8();
      if (v < 254) r.u16();
      break;
    }
    case OP_GAMECLR:
      SetEFlag(999);
      SaveGame(0);
      ResetScene();
      ReleaseSceneResources(0);
      RestoreAllGraphics(1);
      flow = STOP;
      break;
    case OP_EXITGAME:
      SaveGame(0);
      OpenConfirmPanel(GetPanelMessage("EXIT"), 2);
      flow = STOP;
      break;
    case OP_LOAD: {
      int n = r.u8();
      if (r.bad) break;
      if (n == 0)
        OpenSaveLoadScreen(0, 0);
      else if (slot_in_range(n, kSlotMin, kSlotMax, "LOAD", "save slot"))
        LoadGame(n);
      flow = STOP;
      break;
    }
    case OP_SETNAME: {
      std::string text;
      int16_t idx = r.str_index(text);
      int field = r.u8();
      if (r.bad) break;
      flow = STOP;
      // The name entry edits player names 1..4 only.
      if (!slot_in_range(field, 0, static_cast<int>(std::size(EngineConfig.EngineConfigNames)) - 1, "SETNAME",
                         "name field"))
        break;
      NameEntryField = field;
      OpenConfirmPanel(idx < 0 ? GetPanelMessage("CHANGE_NAME") : text, 1);
      break;
    }
    case OP_CONFIG:
      OpenConfigScreen(0);
      flow = STOP;
      break;
    case OP_VIEWER:
    case OP_SPECIAL:
    case OP_MAINTENANCE: {
      int n = r.u8();
      if (r.bad) break;
      if (op == OP_VIEWER) {
        // The viewer returns here after a scene replay: the position after this command.
        if (c == 0) ScriptOffset[0] = record_end;
        OpenViewerPage(n);
      }
      else if (op == OP_SPECIAL)
        TitleHookSpecial(n);
      else
        RunDeveloperBuild(n);
      flow = STOP;
      break;
    }
    case OP_SELTREE: {
      std::string text = r.str();
      if (r.bad) break;
      // The tree remembers where the script goes on: after this command.
      ScriptOffset[c] = record_end;
      OpenSeltree(text);
      flow = STOP;
      break;
    }
    case OP_OVR: {
      int tr = r.u8();
      std::string name = r.str();
      if (!r.bad) SetOverlay(name, tr);
      break;
    }
    case OP_WINDOW_RECORD: {
      int v = r.u8();
      if (r.bad) break;
      if (v < 2) {
        run_on();
      } else if (v > 3) {
        for (int i = 0; i < kLayerObjectCount; ++i) DeleteObject(i);
        for (int i = S_LayerObject; i < S_LayerObject + kLayerObjectCount * kLayerObjectCells; ++i) SysVar[i] = 0;
        SysVar[S_WindowRecordValue] = 0;
      } else {
        SysVar[S_WindowRecordValue] = v;
      }
      break;
    }
    case OP_OBJ_SET: {
      int slot = r.u8();
      std::string name = r.str();
      int x = r.i16(), y = r.i16();
      r.u8();  // a last byte the object does not use
      if (r.bad) break;
      if (slot_in_range(slot, 0, kLayerObjects - 1, "OBJ_SET", "layer object")) SetObject(slot, sjis_upper(name), x, y);
      run_on();
      break;
    }
    case OP_OBJ_DEL: {
      int slot = r.u8();
      if (r.bad) break;
      if (slot == 255 || slot_in_range(slot, 0, kLayerObjects - 1, "OBJ_DEL", "layer object")) DeleteObject(slot);
      run_on();
      break;
    }
    case OP_OBJ_ANIM: {
      int kind = r.u8(), slot = r.u8();
      int frames = r.i16(), a = r.i16(), b = r.i16(), cc = r.i16();
      if (r.bad || kind > 2) break;  // no such animation: nothing
      static const char* const kKeywords[] = {"OBJ_IN", "OBJ_OUT", "OBJ_MOV"};
      if (slot_in_range(slot, 0, kLayerObjects - 1, kKeywords[kind], "layer object"))
        AnimateObject(kind, slot, frames, a, b, cc);
      break;
    }
    case OP_OBJECT_RECORD: {
      int n = r.u8();
      int a = r.u16(), b = r.u16();
      if (r.bad) break;
      if (n > 29) {
        ReportScriptError(1, broken_code(c, start, "its record number " + std::to_string(n) + " is outside 0..29"));
        break;
      }
      const int base = 400 + 20 * n;
      if (SysVar[base] == 0) SysVar[base] = 1;
      SysVar[base + 1] = GetOperandValue(a);
      SysVar[base + 2] = GetOperandValue(b);
      break;
    }
    case OP_ANIM: {
      std::string name = r.str();
      if (r.bad) break;
      StartAnim(name);
      yield();
      flow = STOP;
      break;
    }
    case OP_MAKE_MASK: {
      int p = r.u8();
      if (!r.bad) MakeMask(p);
      break;
    }
    case OP_TW_SET: {
      int v = r.u8();
      if (!r.bad) SysVar[S_TextWindowShown] = v;
      break;
    }
    case OP_WEB: {
      std::string address = r.str();
      if (r.bad) break;
      if (ScreenMode != 0) LoopHooks.set_screen_mode(0);
      if (!address.empty()) open_web_address(address);
      flow = STOP;
      break;
    }
    case OP_FACE: {
      int tr = r.u8();
      std::string name = r.str();
      if (r.bad) break;
      SetFace(name, tr);
      if (tr == 0) run_on();
      break;
    }
    case OP_VSYNC:
      RunOnCount = 0;
      yield();
      flow = STOP;
      break;
    case OP_OBJ: {
      int n = r.u8();
      std::vector<int> vars;
      for (int k = 0; k < n; ++k) vars.push_back(r.u16());
      if (r.bad || n == 0) break;
      int o = GetOperandValue(vars[0]);
      if (!slot_in_range(o, 0, kLayerObjectCount - 1, "OBJ", "layer object")) break;
      for (int k = 1; k < n && k < kLayerObjectCells; ++k)
        SysVar[S_LayerObject + kLayerObjectCells * o + k] = GetOperandValue(vars[static_cast<size_t>(k)]);
      break;
    }
    case OP_SCROLL: {
      std::string name = r.str();
      int dir = r.u8(), speed = r.u8();
      if (!r.bad) ScrollPicture(name, dir, speed);
      break;
    }
    case OP_ROLLMODE: {
      int on = r.u8();
      int x = r.i16(), speed = r.i16();
      int h = r.u8();
      if (r.bad) break;
      StopVoice();
      if (on == 0)
        EndStaffRoll();
      else
        StartStaffRoll(x, speed, h);
      break;
    }
    case OP_GRA_ENTRY: {
      std::string name = r.str();
      if (!r.bad) MarkCgSeen(name);
      break;
    }
    case OP_GAME:
      flow = STOP;
      break;
    case OP_UPDATE: {
      int tr = r.u8();
      if (r.bad) break;
      StartTransition(tr);
      flow = STOP;
      break;
    }
    case OP_IN_SPR:
    case OP_OUT_SPR:
    case OP_MOV_SPR: {
      int slot = r.u8();
      int frames = r.i16(), x = r.i16(), y = r.i16();
      if (r.bad) break;
      // The fades and slides move the standing sprites.
      static const char* const kKeywords[] = {"IN_SPR", "OUT_SPR", "MOV_SPR"};
      if (slot_in_range(slot, 0, kStandingSpriteSlots - 1, kKeywords[op - OP_IN_SPR], "standing sprite"))
        AnimateSprite(op - OP_IN_SPR, slot, frames, x, y);
      flow = STOP;
      break;
    }
    case OP_CLS:
      ClearTextPage();
      flow = STOP;
      break;
    case OP_POS_SPR: {
      int slot = r.u8();
      int x = r.i16(), y = r.i16();
      r.i16();
      if (r.bad) break;
      if (slot_in_range(slot, 0, kSpriteSlots - 1, "POS_SPR", "sprite slot")) SetSpritePosition(slot, x, y);
      run_on();
      break;
    }
    case OP_MFADE: {
      int frames = r.i16();
      std::string name = r.str();
      if (r.bad || SkipActive) break;
      StartMaskFade(frames, name);
      flow = STOP;
      break;
    }
    case OP_CHAR: {
      int slot = r.u8();
      std::string name = r.str();
      int x = r.i16(), y = r.i16();
      if (r.bad) break;
      if (slot_in_range(slot, 0, kSpriteSlots - 1, "CHAR", "sprite slot")) SetFreeSprite(slot, name, x, y);
      run_on();
      break;
    }
    case OP_DEL_CHAR: {
      int slot = r.u8();
      if (r.bad) break;
      if (slot == 255 || slot_in_range(slot, 0, kSpriteSlots - 1, "DEL_CHAR", "sprite slot")) DeleteFreeSprite(slot);
      run_on();
      break;
    }
    case OP_MEMCLR:
      ReleaseSceneResources(0);
      RestoreAllGraphics(1);
      break;
    case OP_MULTI: {
      std::string name = r.str();
      if (!r.bad) PlayCachedSound(name);
      break;
    }
    case OP_CHG_TW: {
      std::string name = r.str();
      int v[10];
      for (int& x : v) x = r.i16();
      if (r.bad) break;
      WindowImageName = name;
      for (int i = 0; i < 6; ++i) SysVar[S_TextWindowGeometry + i] = v[i];
      SysVar[194] = v[6];
      SysVar[195] = v[7];
      SysVar[S_ClickWaitMarkPos] = v[8];
      SysVar[S_ClickWaitMarkPos + 1] = v[9];
      SetWindowStyle(2);
      break;
    }
    case OP_TW_MODE: {
      int style = r.u8();
      if (!r.bad) SetWindowStyle(style);
      break;
    }
    case OP_TRANS_SPR:
    case OP_ZOOM_SPR: {
      int slot = r.u8();
      int value = op == OP_TRANS_SPR ? r.u8() : r.i16();
      if (op == OP_ZOOM_SPR) r.i16();
      if (r.bad) break;
      if (slot_in_range(slot, 0, kSpriteSlots - 1, op == OP_TRANS_SPR ? "TRANS_SPR" : "ZOOM_SPR", "sprite slot")) {
        if (op == OP_TRANS_SPR)
          SpriteAlpha[slot] = value;
        else
          SpriteZoom[slot] = value;
      }
      run_on();
      break;
    }
    case OP_DICT: {
      int n = r.i16();
      if (!r.bad) TitleHookDictionary(n);
      break;
    }
    case OP_SAVE_THMB: {
      std::string name = r.str();
      if (!r.bad) SaveThumbName = name;
      break;
    }
    case OP_LPSEFO: {
      int ms = r.i16();
      int ch = r.u8();
      if (!r.bad && slot_in_range(ch, 0, kLoopSeChannels - 1, "LPSEFO", "loop channel")) FadeOutLoopSE(ch, ms);
      break;
    }
    case OP_BGZOOM: {
      int zoom = r.i16(), frames = r.i16(), x = r.i16(), y = r.i16();
      if (r.bad) break;
      StartBgZoom(zoom, frames, x, y);
      if (frames == 0) run_on();
      break;
    }
    case OP_LPSEFI: {
      std::string name = r.str();
      int ms = r.i16();
      int ch = r.u8();
      if (!r.bad && slot_in_range(ch, 0, kLoopSeChannels - 1, "LPSEFI", "loop channel")) FadeInLoopSE(name, ch, ms);
      break;
    }
    case OP_LPSEXF: {
      std::string name = r.str();
      int ms = r.i16();
      if (!r.bad) CrossFadeLoopSE(name, ms);
      break;
    }
    case OP_READFLAG: {
      int set = r.u8();
      int64_t a = r.i32(), b = r.i32();
      if (r.bad) break;
      a = std::max<int64_t>(a, 0);
      b = std::min<int64_t>(b, kReadTextBitCount - 1);
      for (int64_t i = a; i <= b; ++i) {
        if (set)
          SetReadFlag(static_cast<int>(i));
        else
          ClearReadFlag(static_cast<int>(i));
      }
      SaveSystemFile();
      break;
    }
    case OP_SEENFLAG: {
      int set = r.u8();
      std::string first = r.str(), last = r.str();
      if (r.bad) break;
      auto find = [](const std::string& name) {
        for (size_t i = 0; i < ViewerCgIndex.size(); ++i)
          if (sjis_equal_nocase(ViewerCgIndex[i], name)) return static_cast<int>(i);
        return -1;
      };
      int a = find(first), b = find(last);
      if (a >= 0 && b >= 0 && a <= b) {
        for (int i = a; i <= b; ++i) {
          if (set)
            SetSeenFlag(i);
          else
            ClearSeenFlag(i);
        }
        SaveSystemFile();
      }
      break;
    }
    case OP_SET_SPR: {
      int kind = r.u8();
      if (kind == 3) {
        if (!r.bad) SetupSpritePositions();
        break;
      }
      int n = r.u8();
      std::vector<int> values;
      for (int i = 0; i < n; ++i) values.push_back(r.i16());
      if (r.bad || kind > 2) break;
      if (n > 5) {
        ReportScriptError(1, broken_code(c, start, "it gives " + std::to_string(n) + " values, more than 5"));
        break;
      }
      static const int T[6] = {0, 0, 1, 3, 6, 10};
      for (int i = 0; i < n; ++i) {
        int v = values[static_cast<size_t>(i)];
        if (v == 0x7FFF) continue;
        int cell = kind == 0 ? S_SpriteLayoutX + T[n] + i : kind == 1 ? S_SpriteLayoutY + T[n] + i : S_SpriteDefaultAlpha + i;
        SysVar[cell] = v;
      }
      break;
    }
    case OP_BG_ANIM: {
      std::string name = r.str();
      int tr = r.u8(), loop = r.u8();
      if (r.bad) break;
      BgMovieLoop = loop;
      StartBgAnimation(name);
      StartTransition(tr);
      break;
    }
    case OP_BGCV: {
      std::string name = r.str();
      if (r.bad) break;
      if (sjis_equal_nocase(name, "OFF")) name.clear();
      LoopVoiceName = name;
      PlayLoopVoice(name);
      break;
    }
    case OP_EXIT_KAISO:
      if (SysVar[S_PlayState] == 2) {
        ReturnToViewer();
        flow = STOP;
      }
      break;
    case OP_CALL2: {
      std::string target = r.str();
      if (r.bad) break;
      // Read before the load replaces a running sub-script's code.
      const bool lines_follow = c == 1 && sub_script_lines_follow(record_end);
      ScriptOffset[c] = record_end;
      const std::string previous_name = SubScriptName;
      SubScriptName = target;
      std::string name = target, label;
      size_t colon = target.find(':');
      if (colon != std::string::npos) {
        name = target.substr(0, colon);
        label = target.substr(colon + 1);
      }
      // The script and its label are checked before context 1 changes; the loader says which is
      // missing.
      if (LoadScriptAtLabel(name, label, 1) != 0) {
        // A running sub-script goes on, keeping its name.
        SubScriptName = c == 1 ? previous_name : std::string();
        return 0;
      }
      // A sub-script that starts another (or itself) replaces it; one that comes back to a
      // sub-script of the chain before anything waited loops: the frame's bound on work ends
      // each frame and play goes on, but the script never gets past it.
      // A sub-script that ends by starting one (itself, after a wait, to run for good) loses
      // nothing and is not said.
      const std::string key = sjis_upper(target);
      if (c != 1) {
        SubScriptChain.clear();
        SubScriptBaseDepth = BlockDepth;
      } else if (SubScriptChain.count(key) != 0) {
        say_flow_error("CALL2 " + target + " starts the sub-script again before anything waited: the script loops");
      } else if (lines_follow) {
        say_flow_error("CALL2 " + target + " inside a sub-script replaces it: the rest of the sub-script is not run");
      }
      // The new sub-script starts with no block of the one it replaces open.
      BlockDepth = SubScriptBaseDepth;
      SubScriptChain.insert(key);
      SetSubScriptActive(1);
      return 0;
    }
    case OP_MANPU: {
      std::string name = r.str();
      int slot = r.u8();
      if (!r.bad && slot_in_range(slot, 0, kManpuSlots - 1, "MANPU", "effect-object slot")) StartManpu(name, slot, 0);
      break;
    }
    case OP_FLAGSET: {
      int kind = r.u8();
      int a = r.u16(), b = r.u16();
      int value = r.u16();
      if (r.bad) break;
      static const int limit[4] = {kFlagECount, kFlagFCount, kVarVCount, kSysVarCount};
      if (kind > 3) break;
      b = std::min(b, limit[kind] - 1);
      for (int i = a; i <= b; ++i) {
        switch (kind) {
          case 0: value ? SetEFlag(i) : ClearEFlag(i); break;
          case 1: value ? SetFFlag(i) : ClearFFlag(i); break;
          case 2: if (value) VarV[i] = static_cast<int16_t>(value); break;
          case 3: if (value) SysVar[i] = value; break;
        }
      }
      if (kind == 0) SaveSystemFile();
      break;
    }
    case OP_FLAGSET2: {
      int kind = r.u8();
      int count = r.u8();
      r.u8();
      int start_index = r.u16();
      std::vector<int16_t> values;
      for (int j = 0; j < count; ++j) values.push_back(r.i16());
      if (r.bad || kind > 3) break;
      static const int limit[4] = {kFlagECount, kFlagFCount, kVarVCount, kSysVarCount};
      for (int j = 0; j < count; ++j) {
        int i = start_index + j;
        if (i >= limit[kind]) break;
        int v = values[static_cast<size_t>(j)];
        switch (kind) {
          case 0: v ? SetEFlag(i) : ClearEFlag(i); break;
          case 1: v ? SetFFlag(i) : ClearFFlag(i); break;
          case 2: VarV[i] = static_cast<int16_t>(v); break;
          case 3: SysVar[i] = v; break;
        }
      }
      if (kind == 0) SaveSystemFile();
      break;
    }
    case OP_FULLOPEN:
      UnlockAllViewerItems();
      SaveSystemFile();
      break;
    case OP_TITLEMODE: {
      int m = r.u8();
      if (r.bad) break;
      TitleMode = m;
      auto clear_skip = [] {
        SkipActive = 0;
        SysVar[S_ScriptSkipFlag] = 0;
        SysVar[S_TextWindowShown] = 0;
      };
      switch (m) {
        case 0:
          ResetGameVariables();
          SysVar[S_PlayState] = 1;
          SysVar[S_SaveLockLevel] = 0;
          clear_skip();
          UpdateMenuItemStates(0);
          break;
        case 1:
          ResetGameVariables();
          CheckNoSaveFiles();
          SetWindowStyle(0);
          SysVar[S_PlayState] = 0;
          clear_skip();
          SysVar[S_SaveLockLevel] = 1;
          StopLoopSE(255);
          StopSEWithFade();
          SetOverlay("OFF", 0);
          UpdateMenuItemStates(0);
          break;
        case 2:
          SysVar[S_PlayState] = 0;
          clear_skip();
          SysVar[S_SaveLockLevel] = 1;
          break;
        case 3:
          ResetGameVariables();
          SysVar[S_PlayState] = 0;
          clear_skip();
          SysVar[S_SaveLockLevel] = 3;
          PlayBGM(0);
          StopLoopSE(255);
          StopSEWithFade();
          SetOverlay("OFF", 0);
          UpdateMenuItemStates(0);
          break;
        default:
          break;
      }
      break;
    }
    case OP_SYNC: {
      int time = r.u16();
      int type = r.u8();
      std::string name;
      int a = 0, b = 0;
      if (type >= 1 && type <= 5) name = r.str();
      if (type == 1) {
        a = r.i16();
        b = r.i16();
      } else if (type == 2 || type == 4) {
        a = r.i16();
      }
      if (r.bad) break;
      // The slot of a timed sprite change is a standing sprite's, that of an effect object one of
      // the effect-object slots; the command is queued all the same (the sprite change still
      // shows the standing sprites).
      if (type == 1) slot_in_range(a, 0, kStandingSpriteSlots - 1, "SYNC", "standing sprite");
      if (type == 4) slot_in_range(a, 0, kManpuSlots - 1, "SYNC", "effect-object slot");
      QueueSyncCommand(time, type, name, a, b);
      break;
    }
    default:
      // Opcodes without a handler do nothing.
      break;
  }

  if (r.bad) return stop_broken(c, broken_code(c, start, r.fault != nullptr ? r.fault : kOperandPastRecord));
  if (flow == GO) {
    ScriptOffset[c] = next;
    return 0;
  }
  // A handler that replaced the script (a load, a dropped file during a blocking animation)
  // leaves the new position alone.
  const bool replaced = !own_position && ScriptLoadGeneration[out_c] != generation && out_c == c;
  if (!replaced) ScriptOffset[out_c] = next;
  if (flow == STOP) return 1;
  JustLoaded = 0;
  return SysVar[S_SingleStep] != 0 ? 1 : 0;
}

}  // namespace

int64_t ScriptWork = 0;

int RunScriptInstruction(int context) {
  const int64_t disk = disk_access_count();
  RunningInstructionWork = 1;
  const int result = run_instruction(context);
  ScriptWork += disk_access_count() != disk ? kDiskWork : RunningInstructionWork;
  // Whatever asks for a frame (a wait, a yield, an effect, a screen) ends the chain of sub-scripts.
  if (result != 0 || YieldRequest != 0 || WaitState != 0 || SleepTimer != 0 || ScreenEffectState != 0 ||
      GameMode != 1)
    SubScriptChain.clear();
  return result;
}

void ResetInterpreterState() {
  IfSkipState = 0;
  BlockDepth = 0;
  std::fill(std::begin(BlockBreakTargets), std::end(BlockBreakTargets), 0);
  for (auto& row : ChoiceTexts)
    for (std::string& t : row) t.clear();
  for (auto& row : ChoiceTargets) std::fill(std::begin(row), std::end(row), 0);
  std::fill(std::begin(ChoiceCounts), std::end(ChoiceCounts), 0);
  std::fill(std::begin(ChoiceEnabled), std::end(ChoiceEnabled), 0);
  std::fill(std::begin(BlockChoiceOpen), std::end(BlockChoiceOpen), false);
  ChoiceCancelTarget = 0;
  SubScriptName.clear();
  JustLoaded = TitleMode = ScriptMenuReady = NameEntryField = MovieWaitFlag = 0;
  LastVoiceName.clear();
  LoopVoiceName.clear();
  SaveThumbName.clear();
  ScriptCodeFault = false;
  ScriptErrorCount = 0;
  LastScriptError.clear();
  RunningScriptName.clear();
  RunningScriptLine = -1;
  SlotErrorPlaces.clear();
  FlowErrorsSaid.clear();
  SubScriptChain.clear();
  SubScriptBaseDepth = 0;
  ScriptWork = 0;
  RunningInstructionWork = 1;
}
