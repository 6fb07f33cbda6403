#pragma once
// The compiled script format shared by the engine, the script compiler and the definition-file
// readers: the file header, instruction records, the opcode numbers, the command keyword table
// and the expression tokens.
#include <cstddef>
#include <cstdint>
#include <string>

// ---- CompiledScript ----------------------------------------------------------------------
// 16-byte header (little-endian): u32 body size, u32 code size K, u16 string count N,
// u16 label count M, u16 source line count, u16 0. Then K bytes of code, M u16 label offsets,
// N zero-terminated strings and M zero-terminated label names.
constexpr int kCompiledHeaderSize = 16;
constexpr int kScriptCodeCapacity = 60000;
constexpr int kScriptLabelCapacity = 256;
constexpr int kRecordHeaderSize = 3;  // u16 source line, u8 length L (opcode + operands)
constexpr int kRecordMaxLength = 255;

struct CompiledScriptHeader {
  uint32_t body_size = 0;
  uint32_t code_size = 0;
  uint16_t string_count = 0;
  uint16_t label_count = 0;
  uint16_t line_count = 0;
  uint16_t reserved = 0;
};

// Reads the header fields; false when fewer than 16 bytes are given.
bool ReadCompiledScriptHeader(const uint8_t* data, size_t size, CompiledScriptHeader& out);

// ---- Opcodes -----------------------------------------------------------------------------
enum Opcode : uint8_t {
  OP_NOP = 0,
  OP_TEXT = 1,
  OP_COMMENT = 2,
  OP_EMPTY_LINE = 3,
  OP_PAGE_WAIT = 4,
  OP_CLICK_WAIT = 5,
  OP_EXPRESSION = 6,
  OP_LABEL = 7,
  OP_BLOCK_OPEN = 8,
  OP_BLOCK_CLOSE = 9,
  OP_CHOICE_ITEM = 10,
  OP_SPEAKER_PLAYER = 12,
  OP_SPEAKER_NAME = 13,
  OP_UNKNOWN_COMMAND = 14,
  OP_BG = 16,
  OP_BGKEEP = 17,
  OP_SPR = 18,
  OP_CLRS = 19,
  OP_CV = 20,
  OP_SE = 21,
  OP_SELOOP = 22,
  OP_SEOFF = 23,
  OP_XFADE = 24,
  OP_MUSIC = 25,
  OP_JMP = 26,
  OP_CALL = 27,
  OP_GO = 28,
  OP_IF = 29,
  OP_ELSE = 30,
  OP_END = 31,
  OP_STOP = 32,
  OP_SELECT = 33,
  OP_CLICKMAP = 34,
  OP_SHAKE = 35,
  OP_WIN_OPEN = 36,
  OP_WIN_CLOSE = 37,
  OP_SLEEP = 38,
  OP_UNTIL = 39,
  OP_GAMEINIT = 40,
  OP_LOOP = 41,
  OP_SWITCH = 42,
  OP_BRING = 43,
  OP_TITLE = 44,
  OP_SAVECTRL = 45,
  OP_MASK = 46,
  OP_MAP = 47,
  OP_DBG_MODE = 48,
  OP_GAMECLR = 49,
  OP_EXITGAME = 50,
  OP_LOAD = 51,
  OP_CJMP = 52,
  OP_SETNAME = 53,
  OP_CONFIG = 54,
  OP_VIEWER = 55,
  OP_OVR = 56,
  OP_WATCH = 57,
  OP_WINDOW_RECORD = 58,
  OP_OBJ_SET = 59,
  OP_OBJ_DEL = 60,
  OP_OBJ_ANIM = 61,
  OP_OBJECT_RECORD = 64,
  OP_ANIM = 65,
  OP_MAINTENANCE = 66,
  OP_BREAK = 67,
  OP_MAKE_MASK = 68,
  OP_TW_SET = 69,
  OP_WEB = 70,
  OP_FACE = 71,
  OP_VSYNC = 72,
  OP_OBJ = 73,
  OP_SPECIAL = 74,
  OP_SCROLL = 75,
  OP_ROLLMODE = 76,
  OP_GRA_ENTRY = 77,
  OP_GAME = 78,
  OP_UPDATE = 79,
  OP_IN_SPR = 80,
  OP_OUT_SPR = 81,
  OP_MOV_SPR = 82,
  OP_CLICK = 83,
  OP_CLS = 84,
  OP_POS_SPR = 85,
  OP_MFADE = 86,
  OP_CHAR = 87,
  OP_DEL_CHAR = 88,
  OP_MEMCLR = 89,
  OP_MULTI = 90,
  OP_CHG_TW = 91,
  OP_TW_MODE = 92,
  OP_TRANS_SPR = 93,
  OP_ZOOM_SPR = 94,
  OP_DICT = 95,
  OP_SAVE_THMB = 96,
  OP_LPSEFO = 97,
  OP_BGZOOM = 99,
  OP_LPSEFI = 100,
  OP_LPSEXF = 101,
  OP_READFLAG = 102,
  OP_SEENFLAG = 103,
  OP_SET_SPR = 104,
  OP_BG_ANIM = 105,
  OP_BGCV = 106,
  OP_EXIT_KAISO = 107,
  OP_CALL2 = 108,
  OP_MANPU = 109,
  OP_SELTREE = 110,
  OP_FLAGSET = 111,
  OP_FLAGSET2 = 112,
  OP_FULLOPEN = 113,
  OP_TITLEMODE = 115,
  OP_SYNC = 116,
};

// Block kinds of "{" and "}" records.
enum BlockKind : uint8_t { BLOCK_CHOICE = 0, BLOCK_IF = 1, BLOCK_LOOP = 2 };
// What the engine says, stopping the story, at a "}" that closes no open block (or at blocks
// nested deeper than it keeps): "ブロックネストエラー。停止します。" in Shift-JIS. The compiler's
// warnings quote it.
inline constexpr char kBlockNestErrorMessage[] =
    "\x83\x75\x83\x8d\x83\x62\x83\x4e\x83\x6c\x83\x58\x83\x67\x83\x47\x83\x89\x81\x5b\x81\x42\x92\xe2\x8e\x7e\x82\xb5\x82\xdc\x82\xb7\x81\x42";

// ---- Command keywords --------------------------------------------------------------------
// One entry of the keyword table: the keyword text (trailing blanks are part of it), the opcode
// it produces and a sub-code for keywords that share an opcode (JMP 0 / CHAIN 1, OBJ_IN 0 /
// OBJ_OUT 1 / OBJ_MOV 2).
struct CommandKeyword {
  const char* text;
  uint8_t opcode;
  uint8_t sub_code;
};

// The keywords in match order; the last entry is "EOC" (an unrecognised command).
extern const CommandKeyword CommandKeywordTable[];
extern const int CommandKeywordCount;
// Index of the first keyword that the upper-cased command text begins with; the index of "EOC"
// when none does.
int FindCommandKeyword(const std::string& upper_text);

// ---- Expression tokens -------------------------------------------------------------------
enum ExprToken : uint8_t {
  TOK_VAR_MAX = 234,  // 0..234: variable, high byte of the index, then the low byte
  TOK_NUM8 = 235,
  TOK_NUM16 = 236,
  TOK_NUM32 = 237,
  TOK_ADD = 238,
  TOK_SUB = 239,
  TOK_MUL = 240,
  TOK_DIV = 241,
  TOK_BITAND = 242,
  TOK_BITOR = 243,
  TOK_MOD = 244,
  TOK_EQ = 245,
  TOK_NE = 246,
  TOK_GT = 247,
  TOK_GE = 248,
  TOK_LT = 249,
  TOK_LE = 250,
  TOK_AND = 251,
  TOK_OR = 252,
  TOK_BRACKET_OPEN = 253,
  TOK_BRACKET_CLOSE = 254,
  TOK_END = 255,
};

// Little-endian helpers for code bytes.
inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
