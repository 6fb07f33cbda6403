#pragma once
// Effect objects: small animated pictures (sweat drops, hearts, flashes, falling petals) that
// scripts attach to the scene. Five slots each run one named definition from the definition
// files "_object" (else "_manpu"): its frame pictures and a program in a compact command
// language, compiled to bytes. Once per game step the machine runs every slot's program; the
// composer draws the slots behind (layer 0) and in front of (layer 1) the sprites.
//
// Definition files are outside data. A definition is compiled whole before anything in the slot
// changes; one with an error (an unknown command, an operand that is no number, a bad digit, a
// sheet without columns) compiles to nothing: the slot keeps what it had and the engine reports
// "FILE(LINE): message: text", LINE the line of the source file, through the script error report
// and the error log. Limits (255 frames, 1000 program bytes, 10 sounds, 200 table values,
// operands wider than their bytes) keep what fits and report what was cut. Numbers on the
// definition lines (frame counts, sheet cells, table values) are read as argument fields: an
// optional "-", "$" for hexadecimal, text after the number ignored.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kManpuSlots = 5;
inline constexpr int kManpuMaxFrames = 255;
inline constexpr int kManpuProgramSize = 1000;
inline constexpr int kManpuTables = 10;
inline constexpr int kManpuTableSize = 200;
inline constexpr int kManpuSounds = 10;
inline constexpr int kManpuVariables = 10;
inline constexpr int kManpuTracks = 10;
// Track values with a meaning of their own.
inline constexpr int kManpuTrackKeep = 32000;
inline constexpr int kManpuTrackTable = 31000;     // + table 0..9
inline constexpr int kManpuTrackVariable = 31010;  // + variable 0..9

// Opcodes of the byte program ("+m": the operand mode 0 absolute, 1 relative, 2 table/variable).
enum ManpuOpcode : uint8_t {
  MANPU_END = 0,
  MANPU_FRAME = 1,  // +m, 1 byte
  MANPU_X = 4,      // +m, 2 bytes
  MANPU_Y = 7,      // +m, 2 bytes
  MANPU_ALPHA = 10, // +m, 1 byte
  MANPU_ROTATE = 13,  // +m, 1 byte
  MANPU_WAIT = 16,
  MANPU_DEFAULT_WAIT = 17,
  MANPU_LOOP1 = 18,
  MANPU_LOOP1_END = 19,
  MANPU_LOOP2 = 20,
  MANPU_LOOP2_END = 21,
  MANPU_ZOOM = 22,  // +m, 2 bytes
  MANPU_HALT = 25,
  MANPU_YIELD = 26,
  MANPU_LAYER = 27,
  MANPU_SHAKE = 28,
  MANPU_SOUND = 29,
  MANPU_VARIABLE = 30,  // +m: digit, then 2 bytes (or a source byte)
  MANPU_TRACK = 33,     // digit, then six 2-byte values
  MANPU_TILT_Y = 34,    // +m, 1 byte
  MANPU_TILT_X = 37,    // +m, 1 byte
  MANPU_DEPTH = 40,
};

struct ManpuFrame {
  int image = -1;  // soft image (-1 none, and for frames loaded on demand)
  int graph = -1;
  int32_t width = 0, height = 0;
  std::string name;  // picture name, for frames loaded on demand
};

struct ManpuTable {
  int32_t values[kManpuTableSize] = {};
  int32_t length = 0;
  int32_t position = 0;
  int32_t loop_point = 0;
};

struct ManpuTrack {
  int32_t frame = 0, x = 0, y = 0, alpha = 255, zoom = 1000, rotation = 0;
};

struct ManpuState {
  int32_t state = 0;  // 0 idle, 1 running, 2 halted (drawn, not stepped)
  std::vector<ManpuFrame> frames;  // at most kManpuMaxFrames
  uint8_t program[kManpuProgramSize] = {};
  int32_t program_length = 0;
  int32_t pc = 0;
  ManpuTable tables[kManpuTables];
  std::string sound_names[kManpuSounds];
  int32_t anchor_x = 0, anchor_y = 0;
  int32_t layer = 1;  // 1 in front of the sprites, 0 behind them
  int32_t abs2 = 0;   // tracks at absolute positions
  int32_t on_demand = 0;
  int32_t on_demand_frame = 0;  // the frame (1-based) loaded on demand, 0 none
  std::string name;   // the definition requested for the slot
  std::string chain;  // started in the slot when this one ends
  int32_t frame = 0;  // 1-based, 0 none
  int32_t x = 0, y = 0;
  int32_t alpha = 255;
  int32_t rotation = 0;  // 256 units per turn
  int32_t zoom = 1000;
  int32_t tilt_y = 0, tilt_x = 0;  // RY, RX: 256 units per turn
  int32_t depth = 1000;            // D of the tilt projection
  int32_t wait = 0;
  int32_t default_wait = 2;
  int32_t loop_counter[2] = {0, 0};
  int32_t variables[kManpuVariables] = {};
  ManpuTrack tracks[kManpuTracks];
};

extern ManpuState ManpuSlot[kManpuSlots];
// Current definition per slot and the last one that was not a continuation (saved with a game).
extern std::string ManpuNames[kManpuSlots];
extern std::string ManpuPrevNames[kManpuSlots];

// ---- definitions and the command compiler ------------------------------------------------------

// A compile message: the entry's place in the definition file's lines (0-based; the report turns
// it into the source line), what is wrong, and whether the definition is refused (error) or only
// cut (limit).
struct ManpuMessage {
  int line = 0;
  std::string text;
  bool error = false;  // the definition is refused
  bool stop = false;   // a command that did not compile: the end opcode stands in its place
};

// The command compiler's output buffer: the program bytes and the loop starts of "[" and "{".
struct ManpuProgramBuffer {
  uint8_t bytes[kManpuProgramSize] = {};
  int32_t length = 0;
  int32_t loop_start[2] = {-1, -1};
  bool full = false;  // a command did not fit: no further command is taken
  int line = 0;       // line number for messages
  std::vector<ManpuMessage>* messages = nullptr;
};

// Compiles one command ("P3", "X+5", "[3", "?1=5", "#2,1,10,,>3,?4,0", a bare number = "P") and
// appends it whole, or not at all when it does not fit before the end byte. False on an error:
// the end opcode 0 is appended in its place and the message is marked stop.
bool CompileManpuCommand(const std::string& text, ManpuProgramBuffer& out);
// Compiles an operand (the text after the command letters) of width 1 or 2 into out. Returns the
// mode 0 absolute, 1 relative, 2 table or variable (one byte: digit, or 10 + digit), or -1 on an
// error (nothing written).
int CompileManpuOperand(const std::string& text, int width, int default_value, std::vector<uint8_t>& out,
                        ManpuProgramBuffer& ctx);

// What a definition asks for, compiled from its lines without touching any slot.
struct ManpuFrameSpec {
  int kind = 0;  // 0 none, 1 named pictures (GRA_C, GRA), 2 a sheet (GRA_S)
  std::vector<std::string> names;
  std::string sheet;
  int32_t columns = 0, rows = 0, count = 0;
};
struct ManpuDefinition {
  bool found = false;
  std::string name;
  int first_line = 0;  // the line ":NAME"
  ManpuFrameSpec frames;
  std::vector<int> anchors;  // in order: 0 ABS, 1 FACE, 2 TOP
  bool abs2 = false, back = false, cont = false, off_mem = false;
  int32_t wait_kind = 0;  // 1 DEVOTE, 2 CLICK
  // A frame line after a TYPE line (CONT not given yet) first resets the slot's picture state.
  bool reset_slot = false;
  bool sounds_set = false;  // an SE line was given (a CONT definition keeps the slot's sounds otherwise)
  std::vector<std::string> sounds;
  bool table_set[kManpuTables] = {};
  ManpuTable tables[kManpuTables];
  std::string chain;
  ManpuProgramBuffer program;  // the end byte appended
  std::vector<ManpuMessage> messages;
  bool failed() const {
    for (const auto& m : messages)
      if (m.error) return true;
    return false;
  }
};
// Finds ":NAME" (":$NAME" first when skip_variant) in the lines of a definition file and compiles
// it. found is false when the file has no such definition.
ManpuDefinition CompileManpuDefinition(const std::vector<std::string>& lines, const std::string& name,
                                       bool skip_variant);

// Puts a compiled definition into slot 0..4 as a start does: frames loaded, program, tables,
// sounds, chain, anchor, layer and the script wait. A refused definition changes nothing.
void ApplyManpuDefinition(const ManpuDefinition& d, int slot);
// Starts a definition in slot 0..4 (other slots are ignored). An empty name stops the slot; the
// running name does nothing; a missing or refused definition leaves the slot as it was.
// run_to_end: while EffectObjectWait is set, the slot's program runs at once (at most 1000
// passes), as a loaded game restarts its objects.
void StartManpu(const std::string& name, int slot, int run_to_end);
// Back to the start values of a slot's picture state; frames released. State, anchor, program,
// tables and names stay.
void ResetManpuSlot(int slot);
void ResetAllManpuSlots();
// Makes the frame graphs from the kept pictures (slot, or -1: every slot), as after a lost device.
void RebuildManpuGraphs(int slot = -1);

// ---- the machine and drawing -------------------------------------------------------------------

// Once per game step: 1 + FrameSkipTicks ticks of every slot.
void StepManpu();
// One instruction of a slot: 0 next now, 1 waits (frame shown), 2 done for this tick, 3 ended.
int RunManpuInstruction(int slot);
// Reads a one-byte source operand at the slot's counter: table 0..9 (its next value) or
// variable 0..9 (10..19); anything else 0.
int32_t ManpuTableNext(int slot);
// Stops a slot (its chain starts) or every slot (-1, no chain). Clears EffectObjectWait and the
// screen shake.
void StopManpu(int slot);
// Steps the objects while EffectObjectWait is set, at most 1000 times (a click on a CLICK object).
void FinishManpuWaits();
// Draws the running slots of a layer (0 behind the sprites, 1 in front).
void DrawManpuLayer(int layer);

// The state at program start (every slot idle, frames released).
void ResetManpu();
