/*
 * Tests each text or speaker line's bit in the read-text bitmap, records in the already-read cell
 * whether it was read before, adjusts skip by the skip policy, then marks the line read and
 * returns its colour.
 */
#include "interpreter/read_text.h"

#include "graphics/message_layout.h"
#include "screens/screens.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "script/script_vars.h"

int32_t ShownLineReadState;

uint32_t MarkLineReadAndGetTextColor(int context) {
  const uint32_t unread = static_cast<uint32_t>(SysVar[S_TextColours]);
  const uint32_t read = static_cast<uint32_t>(SysVar[S_TextColours + 1]);
  const int32_t line = context >= 0 && context < kScriptContextCount ? ScriptLine[context] : 0;
  const int64_t bit64 = static_cast<int64_t>(line) + ReadTextBase;
  // Bits outside the bitmap are never read or set (TestReadFlag and SetReadFlag check them).
  const int bit = bit64 >= 0 && bit64 < kReadTextBitCount ? static_cast<int>(bit64) : -1;

  // Forced skip reports the line as unread but still marks it, and leaves the skip state
  // untouched.
  if (ForcedSkip) {
    SysVar[S_LineAlreadyRead] = 0;
    if (TestReadFlag(bit)) return VarG[G_ReadTextColourOn] ? read : unread;
    SetReadFlag(bit);
    return unread;
  }
  // A negative base counts every line as read and marks nothing.
  if (ReadTextBase < 0) {
    SysVar[S_LineAlreadyRead] = 1;
    return unread;
  }
  uint32_t colour = unread;
  if (TestReadFlag(bit)) {
    if (VarG[G_ReadTextColourOn]) colour = read;
    SysVar[S_LineAlreadyRead] = 1;
    if (VarG[G_SkipPolicy] == 1) SkipActive = SysVar[S_ScriptSkipFlag] = SkipRequest;
  } else {
    SysVar[S_LineAlreadyRead] = 0;
    // Policies other than 0 and 1 leave skip running through unread lines.
    if (VarG[G_SkipPolicy] == 0 || VarG[G_SkipPolicy] == 1) SkipActive = SysVar[S_ScriptSkipFlag] = 0;
  }
  // The quick-button hover is refreshed only when the read state changes.
  if (SysVar[S_LineAlreadyRead] != ShownLineReadState) {
    UpdateQuickButtonHover();
    ShownLineReadState = SysVar[S_LineAlreadyRead];
  }
  SetReadFlag(bit);
  return colour;
}

void ResetReadTextState() { ShownLineReadState = 0; }
