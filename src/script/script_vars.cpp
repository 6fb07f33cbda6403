/*
 * Holds every bank of script variables and maps one flat index space onto them by the base bounds.
 * GetVariable and SetVariable find the bank whose range contains the index and subtract that
 * bank's base. F and E flags, read-text marks and seen-picture marks are packed eight to a byte.
 * ForEachNonzeroVariable walks the banks for dumps, and ResetScriptVariables zeroes them all.
 */
#include "script/script_vars.h"

#include <cstring>

#include "core/engine_config.h"
#include "core/engine_random.h"
#include "script/script_state.h"

// A variable the settings file names (the font choices) is one a script can set.
static_assert(kConfigVariableNumberMax == kVarQBase - 1);

int16_t VarV[kVarVCount];
uint8_t VarB[kVarBCount];
uint8_t FlagF[1250];
uint8_t FlagE[125];
int32_t VarD[kVarDCount];
int32_t VarR[kVarRCount];
int32_t SysVar[kSysVarCount];
int16_t VarL[10][100];
int32_t VarG[kVarGCount];
uint8_t ReadTextBits[65536];
uint8_t SeenCgBits[2048];

namespace {

// "variable out of range error"
const char kRangeError[] = "\x95\xcf\x90\x94\x94\xcd\x88\xcd\x8a\x4f\x83\x47\x83\x89\x81\x5b";

// Bit n lives in byte n >> 3 at bit n & 7, so n = 13 is bit 5 of byte 1. An n outside [0, count)
// reads as false, and bit_put ignores it.
bool bit_get(const uint8_t* bits, int count, int n) {
  if (n < 0 || n >= count) return false;
  return (bits[n >> 3] >> (n & 7)) & 1;
}
void bit_put(uint8_t* bits, int count, int n, bool on) {
  if (n < 0 || n >= count) return;
  if (on)
    bits[n >> 3] = static_cast<uint8_t>(bits[n >> 3] | (1u << (n & 7)));
  else
    bits[n >> 3] = static_cast<uint8_t>(bits[n >> 3] & ~(1u << (n & 7)));
}

}  // namespace

int32_t GetVariable(int index) {
  if (index < 0) {
    ReportScriptError(1, kRangeError);
    return 0;
  }
  if (index < kVarBBase) return VarV[index];
  if (index < kFlagFBase) return VarB[index - kVarBBase];
  if (index < kFlagEBase) return TestFFlag(index - kFlagFBase);
  if (index < kVarDBase) return TestEFlag(index - kFlagEBase);
  if (index < kVarRBase) return VarD[index - kVarDBase];
  if (index < kSysVarBase) return VarR[index - kVarRBase];
  if (index < kVarLBase) return SysVar[index - kSysVarBase];
  if (index < kVarGBase) {
    int j = index - kVarLBase;
    // L is stored as 10 rows of 100, so offset 250 is VarL[2][50].
    return VarL[j / 100][j % 100];
  }
  if (index < kVarQBase) return VarG[index - kVarGBase];
  // A Q index reads as a random number below its offset, so Q6 yields 0 to 5.
  if (index < kVarQEnd) {
    int n = index - kVarQBase;
    if (n <= 0) return 0;  // Q0 has no range to draw from
    return NextRandom() % n;
  }
  ReportScriptError(1, kRangeError);
  return 0;
}

// Unlike GetVariable, an index from kVarQBase to 65099 is a literal equal to its offset from
// kVarQBase, not a random draw; kNoVariable gives -1.
int32_t GetOperandValue(int index) {
  if (index == kNoVariable) return -1;
  if (index >= kVarQBase && index <= 65099) return index - kVarQBase;
  if (index > 65099) {
    ReportScriptError(1, kRangeError);
    return 0;
  }
  return GetVariable(index);
}

// Returns 1 for a negative index or one at kVarQBase and above, so Q and literal indices are never
// written. Otherwise it returns 0, including for B, whose writes are dropped.
int SetVariable(int index, int32_t value) {
  if (index < 0 || index >= kVarQBase) {
    ReportScriptError(1, kRangeError);
    return 1;
  }
  if (index < kVarBBase) {
    // V and L keep only 16 bits, so 70000 is stored as 4464.
    VarV[index] = static_cast<int16_t>(value);
  } else if (index < kFlagFBase) {
    // B is read-only for scripts.
  } else if (index < kFlagEBase) {
    if (value != 0)
      SetFFlag(index - kFlagFBase);
    else
      ClearFFlag(index - kFlagFBase);
  } else if (index < kVarDBase) {
    // A zero value leaves an E flag set; only ClearEFlag clears it.
    if (value != 0) SetEFlag(index - kFlagEBase);
  } else if (index < kVarRBase) {
    VarD[index - kVarDBase] = value;
  } else if (index < kSysVarBase) {
    VarR[index - kVarRBase] = value;
  } else if (index < kVarLBase) {
    SysVar[index - kSysVarBase] = value;
  } else if (index < kVarGBase) {
    int j = index - kVarLBase;
    VarL[j / 100][j % 100] = static_cast<int16_t>(value);
  } else {
    VarG[index - kVarGBase] = value;
  }
  return 0;
}

void SetEFlag(int n) { bit_put(FlagE, kFlagECount, n, true); }
void ClearEFlag(int n) { bit_put(FlagE, kFlagECount, n, false); }
int TestEFlag(int n) { return bit_get(FlagE, kFlagECount, n) ? 1 : 0; }
void SetFFlag(int n) { bit_put(FlagF, kFlagFCount, n, true); }
void ClearFFlag(int n) { bit_put(FlagF, kFlagFCount, n, false); }
int TestFFlag(int n) { return bit_get(FlagF, kFlagFCount, n) ? 1 : 0; }
void SetSeenFlag(int n) { bit_put(SeenCgBits, kSeenCgBitCount, n, true); }
void ClearSeenFlag(int n) { bit_put(SeenCgBits, kSeenCgBitCount, n, false); }
int TestSeenFlag(int n) { return bit_get(SeenCgBits, kSeenCgBitCount, n) ? 1 : 0; }
void SetReadFlag(int n) { bit_put(ReadTextBits, kReadTextBitCount, n, true); }
void ClearReadFlag(int n) { bit_put(ReadTextBits, kReadTextBitCount, n, false); }
int TestReadFlag(int n) { return bit_get(ReadTextBits, kReadTextBitCount, n) ? 1 : 0; }

// Visits the banks in the order V, B, F, E, D, R, S, L, G and reports each set flag as 1; Q,
// read-text and seen-picture bits are not visited.
void ForEachNonzeroVariable(void (*fn)(char letter, int number, int32_t value, void* user), void* user) {
  for (int i = 0; i < kVarVCount; ++i)
    if (VarV[i]) fn('V', i, VarV[i], user);
  for (int i = 0; i < kVarBCount; ++i)
    if (VarB[i]) fn('B', i, VarB[i], user);
  for (int i = 0; i < kFlagFCount; ++i)
    if (TestFFlag(i)) fn('F', i, 1, user);
  for (int i = 0; i < kFlagECount; ++i)
    if (TestEFlag(i)) fn('E', i, 1, user);
  for (int i = 0; i < kVarDCount; ++i)
    if (VarD[i]) fn('D', i, VarD[i], user);
  for (int i = 0; i < kVarRCount; ++i)
    if (VarR[i]) fn('R', i, VarR[i], user);
  for (int i = 0; i < kSysVarCount; ++i)
    if (SysVar[i]) fn('S', i, SysVar[i], user);
  for (int i = 0; i < kVarLCount; ++i)
    if (VarL[i / 100][i % 100]) fn('L', i, VarL[i / 100][i % 100], user);
  for (int i = 0; i < kVarGCount; ++i)
    if (VarG[i]) fn('G', i, VarG[i], user);
}

// Writes one line per variable, the letter and number and then the value, such as "V12 5".
std::string FormatNonzeroVariables() {
  std::string out;
  ForEachNonzeroVariable(
      [](char letter, int number, int32_t value, void* user) {
        std::string& s = *static_cast<std::string*>(user);
        s += letter;
        s += std::to_string(number);
        s += ' ';
        s += std::to_string(value);
        s += '\n';
      },
      &out);
  return out;
}

// Clears the read-text and seen-picture bits as well as the variables.
void ResetScriptVariables() {
  std::memset(VarV, 0, sizeof VarV);
  std::memset(VarB, 0, sizeof VarB);
  std::memset(FlagF, 0, sizeof FlagF);
  std::memset(FlagE, 0, sizeof FlagE);
  std::memset(VarD, 0, sizeof VarD);
  std::memset(VarR, 0, sizeof VarR);
  std::memset(SysVar, 0, sizeof SysVar);
  std::memset(VarL, 0, sizeof VarL);
  std::memset(VarG, 0, sizeof VarG);
  std::memset(ReadTextBits, 0, sizeof ReadTextBits);
  std::memset(SeenCgBits, 0, sizeof SeenCgBits);
}
