// Fuzz target: message layout of one text line of a story script (line breaking, kinsoku,
// indentation, inline tags, ruby, large glyphs, name substitution), on a fresh page.
//
// The first byte sets the characters per line (1..40), the second the lines per page (1..8);
// the rest is the message text (Shift-JIS).
#include <cstdint>
#include <string>

#include "core/engine_config.h"
#include "graphics/glyph_atlas.h"
#include "graphics/message_layout.h"
#include "graphics/text_page.h"
#include "script/script_vars.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EngineConfig.MessageFontBaseSize = 24;
  ComputeFontMetrics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  SysVar[190] = data[0] % 40 + 1;  // characters per line
  SysVar[191] = data[1] % 8 + 1;   // lines per page
  SysVar[192] = 24;                // pitch x
  SysVar[193] = 30;                // pitch y
  SysVar[14] = 1;                  // window shown
  TextSpeed = 180;
  ClearTextPage();
  PendingMessage.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  LayoutMessage();
  ClearTextPage();
  return 0;
}
