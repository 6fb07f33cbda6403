#pragma once
// The script variable spaces and flag bitmaps. One integer index addresses every variable:
// V 0-9999 (int16), B 10000-39999 (bytes, read-only for scripts), F 40000-49999 (bits),
// E 50000-50999 (persistent bits), D 51000-51999, R 52000-52999, S 53000-53999 (int32),
// L 54000-54999 (int16, 10 rows of 100), G 55000-55099 (int32), Q 55100 + n.
#include <cstdint>
#include <string>

constexpr int kVarVBase = 0, kVarVCount = 10000;
constexpr int kVarBBase = 10000, kVarBCount = 30000;
constexpr int kFlagFBase = 40000, kFlagFCount = 10000;
constexpr int kFlagEBase = 50000, kFlagECount = 1000;
constexpr int kVarDBase = 51000, kVarDCount = 1000;
constexpr int kVarRBase = 52000, kVarRCount = 1000;
constexpr int kSysVarBase = 53000, kSysVarCount = 1000;
constexpr int kVarLBase = 54000, kVarLCount = 1000;
constexpr int kVarGBase = 55000, kVarGCount = 100;
constexpr int kVarQBase = 55100;
constexpr int kVarQEnd = 57000;  // Q0..Q1899: GetVariable reads no index from here on
constexpr int kNoVariable = 0xFFFF;
constexpr int kReadTextBitCount = 524288;
constexpr int kSeenCgBitCount = 16384;

extern int16_t VarV[kVarVCount];
extern uint8_t VarB[kVarBCount];
extern uint8_t FlagF[1250];
extern uint8_t FlagE[125];
extern int32_t VarD[kVarDCount];
extern int32_t VarR[kVarRCount];
extern int32_t SysVar[kSysVarCount];
extern int16_t VarL[10][100];
extern int32_t VarG[kVarGCount];
extern uint8_t ReadTextBits[65536];
extern uint8_t SeenCgBits[2048];

// Every variable space and flag bitmap back to zero (program start).
void ResetScriptVariables();

// Reads a variable for expressions and choice selectors. Q n gives a random number below n
// (0 for Q0). Indices outside the space report an error and give 0.
int32_t GetVariable(int index);
// Reads a command operand: 0xFFFF gives -1, 55100..65099 the literal number index - 55100,
// everything else as GetVariable.
int32_t GetOperandValue(int index);
// Stores a value; returns 0 when stored (or ignored, for B) and 1 when refused (index outside
// the writable space).
int SetVariable(int index, int32_t value);

// Bit operations; an index outside the bitmap does nothing and tests as 0.
void SetEFlag(int n);
void ClearEFlag(int n);
int TestEFlag(int n);
void SetFFlag(int n);
void ClearFFlag(int n);
int TestFFlag(int n);
void SetSeenFlag(int n);
void ClearSeenFlag(int n);
int TestSeenFlag(int n);
void SetReadFlag(int n);
void ClearReadFlag(int n);
int TestReadFlag(int n);

// Calls fn for every nonzero variable in index order with its family letter, its number within
// the family and its value (L numbers run 0..999, row × 100 + column).
void ForEachNonzeroVariable(void (*fn)(char letter, int number, int32_t value, void* user), void* user);
// Every nonzero variable as lines "V12 34", in index order.
std::string FormatNonzeroVariables();
