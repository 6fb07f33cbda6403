/*
 * Decodes the fixed header of a compiled script and maps command text to opcodes.
 * FindCommandKeyword searches the keyword table in order and returns the index of the first entry
 * that begins the given upper-cased command text, so the caller reads the opcode and sub-code from
 * that entry. The final "EOC" entry is the fallback for text that matches no keyword.
 */
#include "script/script_format.h"

#include <cstring>

// Reads the six fields at fixed little-endian offsets and does not check their values; null data
// or fewer than kCompiledHeaderSize bytes returns false and leaves out untouched.
bool ReadCompiledScriptHeader(const uint8_t* data, size_t size, CompiledScriptHeader& out) {
  if (data == nullptr || size < static_cast<size_t>(kCompiledHeaderSize)) return false;
  out.body_size = ReadLe32(data);
  out.code_size = ReadLe32(data + 4);
  out.string_count = ReadLe16(data + 8);
  out.label_count = ReadLe16(data + 10);
  out.line_count = ReadLe16(data + 12);
  out.reserved = ReadLe16(data + 14);
  return true;
}

// Order matters because the first prefix match wins: "GAME" must follow "GAMEINIT" and "GAMECLR",
// or those commands would be read as GAME. Several keywords share an opcode, such as "BG " and
// "GRA ", "END" and "RETURN", "MANPU " and "OBJECT".
const CommandKeyword CommandKeywordTable[] = {
    {"BG ", OP_BG, 0},           {"GRA ", OP_BG, 0},           {"BGKEEP ", OP_BGKEEP, 0},
    {"SPR", OP_SPR, 0},          {"CLRS", OP_CLRS, 0},         {"CLRB", OP_CLRS, 0},
    {"CV ", OP_CV, 0},           {"SE ", OP_SE, 0},            {"SELOOP", OP_SELOOP, 0},
    {"SEOFF", OP_SEOFF, 0},      {"XFADE ", OP_XFADE, 0},      {"MUSIC ", OP_MUSIC, 0},
    {"JMP ", OP_JMP, 0},         {"CHAIN ", OP_JMP, 1},        {"CALL ", OP_CALL, 0},
    {"GO ", OP_GO, 0},           {"IF ", OP_IF, 0},            {"ELSE", OP_ELSE, 0},
    {"END", OP_END, 0},          {"RETURN", OP_END, 0},        {"STOP", OP_STOP, 0},
    {"SHAKE ", OP_SHAKE, 0},     {"WIN_OPEN", OP_WIN_OPEN, 0}, {"WIN_CLOSE", OP_WIN_CLOSE, 0},
    {"SLEEP ", OP_SLEEP, 0},     {"UNTIL", OP_UNTIL, 0},       {"GAMEINIT", OP_GAMEINIT, 0},
    {"LOOP", OP_LOOP, 0},        {"BRING ", OP_BRING, 0},      {"TITLE ", OP_TITLE, 0},
    {"SAVECTRL ", OP_SAVECTRL, 0}, {"MASK", OP_MASK, 0},       {"MAP", OP_MAP, 0},
    {"DBG_MODE", OP_DBG_MODE, 0}, {"GAMECLR", OP_GAMECLR, 0},  {"EXITGAME", OP_EXITGAME, 0},
    {"LOAD", OP_LOAD, 0},        {"CJMP", OP_CJMP, 0},         {"SETNAME", OP_SETNAME, 0},
    {"CONFIG", OP_CONFIG, 0},    {"VIEWER ", OP_VIEWER, 0},    {"OVR ", OP_OVR, 0},
    {"WATCH ", OP_WATCH, 0},     {"OBJ_SET ", OP_OBJ_SET, 0},  {"OBJ_DEL ", OP_OBJ_DEL, 0},
    {"OBJ_IN ", OP_OBJ_ANIM, 0}, {"OBJ_OUT ", OP_OBJ_ANIM, 1}, {"OBJ_MOV ", OP_OBJ_ANIM, 2},
    {"ANIM ", OP_ANIM, 0},       {"MAINTENANCE", OP_MAINTENANCE, 0}, {"BREAK", OP_BREAK, 0},
    {"MAKE_MASK ", OP_MAKE_MASK, 0}, {"TW_SET", OP_TW_SET, 0}, {"WEB ", OP_WEB, 0},
    {"FACE", OP_FACE, 0},        {"VSYNC", OP_VSYNC, 0},       {"OBJ ", OP_OBJ, 0},
    {"SPECIAL", OP_SPECIAL, 0},  {"SCROLL ", OP_SCROLL, 0},    {"ROLLMODE ", OP_ROLLMODE, 0},
    {"GRA_ENTRY ", OP_GRA_ENTRY, 0}, {"GAME", OP_GAME, 0},     {"UPDATE", OP_UPDATE, 0},
    {"IN_SPR ", OP_IN_SPR, 0},   {"OUT_SPR ", OP_OUT_SPR, 0},  {"MOV_SPR", OP_MOV_SPR, 0},
    {"CLICK", OP_CLICK, 0},      {"CLS", OP_CLS, 0},           {"POS_SPR ", OP_POS_SPR, 0},
    {"MFADE", OP_MFADE, 0},      {"CHAR", OP_CHAR, 0},         {"DEL_CHAR", OP_DEL_CHAR, 0},
    {"MEMCLR", OP_MEMCLR, 0},    {"MULTI ", OP_MULTI, 0},      {"CHG_TW ", OP_CHG_TW, 0},
    {"TW_MODE", OP_TW_MODE, 0},  {"TRANS_SPR", OP_TRANS_SPR, 0}, {"ZOOM_SPR", OP_ZOOM_SPR, 0},
    {"DICT", OP_DICT, 0},        {"SAVE_THMB", OP_SAVE_THMB, 0}, {"LPSEFO", OP_LPSEFO, 0},
    {"BGZOOM", OP_BGZOOM, 0},    {"LPSEFI", OP_LPSEFI, 0},     {"LPSEXF", OP_LPSEXF, 0},
    {"READFLAG", OP_READFLAG, 0}, {"SEENFLAG", OP_SEENFLAG, 0}, {"SET_SPR", OP_SET_SPR, 0},
    {"BG_ANIM", OP_BG_ANIM, 0},  {"BGCV", OP_BGCV, 0},         {"EXIT_KAISO", OP_EXIT_KAISO, 0},
    {"CALL2 ", OP_CALL2, 0},     {"MANPU ", OP_MANPU, 0},      {"SELTREE", OP_SELTREE, 0},
    {"FLAGSET ", OP_FLAGSET, 0}, {"FLAGSET2 ", OP_FLAGSET2, 0}, {"FULLOPEN", OP_FULLOPEN, 0},
    {"OBJECT", OP_MANPU, 0},     {"TITLEMODE ", OP_TITLEMODE, 0}, {"SYNC", OP_SYNC, 0},
    {"EOC", OP_UNKNOWN_COMMAND, 0},
};
// Derived from the array size, so it follows added entries; "EOC" must stay the last entry.
const int CommandKeywordCount = static_cast<int>(sizeof(CommandKeywordTable) / sizeof(CommandKeywordTable[0]));

// The comparison is case-sensitive, so the caller upper-cases first. A keyword without a trailing
// blank also matches longer words, so "LOOPX" yields LOOP. Empty text matches nothing and gets the
// "EOC" index.
int FindCommandKeyword(const std::string& upper_text) {
  for (int i = 0; i < CommandKeywordCount - 1; ++i) {
    const char* k = CommandKeywordTable[i].text;
    size_t n = std::strlen(k);
    if (upper_text.size() >= n && upper_text.compare(0, n, k) == 0) return i;
  }
  return CommandKeywordCount - 1;
}
