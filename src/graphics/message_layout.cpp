// Message layout (see message_layout.h).
#include "graphics/message_layout.h"

#include <algorithm>

#include "core/arg_fields.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/background.h"
#include "graphics/glyph_atlas.h"
#include "graphics/scene_objects.h"
#include "graphics/soft_image_ops.h"
#include "graphics/text_window.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_vars.h"

// The page's glyph and command entries in layout order; count is the next free slot and never
// passes GlyphListMax.
GlyphListRecord GlyphList;
// cumulative_delay grows with each typed glyph, and each new entry takes it as its timer, so later
// glyphs appear later.
TypewriterStateRecord TypewriterState;
// Entries are used from index 1; a command entry whose command is n points at entries[n].
InlineActionQueueRecord InlineActionQueue;
TextCursorRecord TextCursor;
// Byte offset into the page's last line where the next LayoutTextPass resumes; it is saved after
// every tag, escape and character.
int MessageScanPosition = 0;
// 0 means the message speed TextSpeed applies; [S n] sets it and [P] clears it.
int TagSpeed = 0;
uint32_t TextColour = 0xFFFFFFFFu;
// 0 normal atlas glyphs, 1..3 ever larger glyphs chosen by [F n]; other values lay out nothing but
// still advance the cursor.
int LargeGlyphMode = 0;
// The messages of the current page; only the last one is laid out.
std::vector<std::string> PageLines;
std::string PendingMessage;

int32_t SkipActive = 0;
int32_t SkipRequest = 0;
int32_t ForcedSkip = 0;
int32_t TypingState = 0;
int32_t AutoWait = 0;
int32_t AutoCounter = 0;
int32_t AutoTextLength = 0;
int32_t NamePlateState = 0;
std::string SpeakerName;
std::string PageSpeakerName;
std::string PageVoiceNames;
int32_t PageScriptLine = 0;
int32_t TextSpeed = 180;

namespace {

// Engine state cells used here.
constexpr int S_ForcedAutoWait = 20;
constexpr int S_WindowShown = 14;
constexpr int S_UnreadColour = 30;
constexpr int S_ClickMarkX = 182;
constexpr int S_ClickMarkY = 183;
// Full-width characters per line; the layout limit is twice this, in half-width columns.
constexpr int S_CharsPerLine = 190;
constexpr int S_LinesPerPage = 191;
// Pixels per full-width character: a column's x is column * pitch / 2.
constexpr int S_PitchX = 192;
constexpr int S_PitchY = 193;

int code_at(const std::string& s, size_t pos) { return sjis_char_code(s, pos); }

// A line that starts with one of these is not indented, so the bracket sits at column 0.
bool is_opening_bracket(int code) {
  return code == 0x8175 || code == 0x8177 || code == 0x8169 || code == 0x8179;  // 「 『 （ 【
}

// With indentation on, each line starts at column 2, the width of one full-width character.
int indent_mode() { return EngineConfig.TextIndentMode ? 1 : 0; }

// The end of a tag that starts with "[" at pos: the next single-byte "]", searched from the
// character after the one following "[". npos when there is none.
size_t find_tag_end(const std::string& s, size_t pos) {
  size_t from = sjis_next(s, pos);  // the character after "["
  if (from >= s.size()) return std::string::npos;
  // One more character is skipped, so a "]" right after "[" is part of the tag: in "[]x]" the tag
  // ends at the second "]".
  from = sjis_next(s, from);
  return sjis_find(s, ']', from);
}

bool list_full() { return GlyphList.count >= GlyphListMax; }

// Callers check list_full first; the slot is reset to defaults before it is returned.
GlyphEntry& new_entry() {
  GlyphEntry& e = GlyphList.entries[GlyphList.count++];
  e = GlyphEntry{};
  return e;
}

// The action is dropped when the queue already holds 19 or the glyph list is full; its index n
// becomes the command code of a new command entry.
void queue_action(int kind, int first, int second, const std::string& text) {
  if (InlineActionQueue.count >= InlineActionMax || list_full()) return;
  int n = ++InlineActionQueue.count;
  InlineActionQueue.entries[n] = InlineAction{kind, first, second, text};
  AddInlineCommand(n);
}

// A transition of 0 (also an absent field) becomes 4.
int transition_or_default(int t) { return t == 0 ? 4 : t; }

}  // namespace

// 2 for closing punctuation, 3 for marks and dashes, 1 for small kana and the repeat mark, 0
// otherwise; the layout here only tests zero against non-zero, and non-zero characters are kept
// from starting a line.
int GetKinsokuClass(int code) {
  switch (code) {
    case 0x8141: case 0x8142: case 0x8176: case 0x8178:  // 、 。 」 』
      return 2;
    case 0x8145: case 0x8148: case 0x8149: case 0x815B: case 0x815C:  // ・ ？ ！ ー ―
    case 0x8160: case 0x8163: case 0x817A: case 0x817C:                // ～ … 】 －
      return 3;
    case 0x8158:  // 々
    case 0x8340: case 0x8342: case 0x8344: case 0x8346: case 0x8348:  // ァ ィ ゥ ェ ォ
    case 0x8362: case 0x8383: case 0x8385: case 0x8387: case 0x838E:  // ッ ャ ュ ョ ヮ
    case 0x8395: case 0x8396:                                          // ヵ ヶ
    case 0x829F: case 0x82A1: case 0x82A3: case 0x82A5: case 0x82A7:  // ぁ ぃ ぅ ぇ ぉ
    case 0x82C1: case 0x82E1: case 0x82E3: case 0x82E5: case 0x82EC:  // っ ゃ ゅ ょ ゎ
      return 1;
    default:
      return 0;
  }
}

std::string SubstituteNames(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    int c = code_at(text, i);
    size_t len = sjis_char_len(text, i);
    // Full-width ＄ takes two bytes, so its digit starts at i + 2 and the pair takes four bytes: ＄１
    // is 0x8250, giving EngineConfigNames[1].
    if (c == 0x8190 && i + 2 < text.size()) {  // ＄ followed by ０..３
      int d = code_at(text, i + 2);
      if (d >= 0x824F && d <= 0x8252) {
        out += EngineConfig.EngineConfigNames[d - 0x824F];
        i += 4;
        continue;
      }
    }
    // The single-byte form: "$2" becomes EngineConfigNames[2].
    if (c == '$' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
      out += EngineConfig.EngineConfigNames[text[i + 1] - '0'];
      i += 2;
      continue;
    }
    out.append(text, i, len);
    i += len;
  }
  return out;
}

// With auto mode off, the length comes back unchanged and AutoCounter is untouched; otherwise
// length 60 with AutoWait 2 gives (4 + 5) * 3 = 27 frames.
int SetAutoModeWait(int length) {
  if (AutoWait == 0) return length;
  AutoCounter = (length / 15 + 5) * (AutoWait + 1);
  return AutoCounter;
}

// Double-byte characters count 2 even inside a tag; single-byte characters count 1 only outside
// "[...]", the brackets not at all: "[W 10]あb" gives 3.
int VisibleTextLength(const std::string& text) {
  int n = 0;
  bool in_tag = false;
  for (size_t i = 0; i < text.size();) {
    size_t len = sjis_char_len(text, i);
    char c = text[i];
    if (len == 2) {
      n += 2;
    } else if (c == '[') {
      in_tag = true;
    } else if (c == ']') {
      in_tag = false;
    } else if (!in_tag) {
      n += 1;
    }
    i += len;
  }
  return n;
}

void NewTextLine() {
  TextCursor.line += 1;
  TextCursor.column = 0;
  // Set only when the line number reaches the page's line count exactly; it is not cleared here.
  if (TextCursor.line == SysVar[S_LinesPerPage]) TypewriterState.compressed = 1;
}

// A command entry draws nothing; its timer of 1 places it in the typing order, and its code is a
// queue index or one of 100..108.
void AddInlineCommand(int code) {
  if (list_full()) return;
  GlyphEntry& e = new_entry();
  e.kind = 1;
  e.command = code;
  e.timer = 1;
}

// Codes below 32 are control characters and are skipped.
void AddGlyph(int code, uint32_t colour, int x, int speed, int y) {
  if (code < 32 || list_full()) return;
  int fade;
  // Speed 255 shows at once and adds no delay; speed 180 gives a fade step of 53 and adds 27 to
  // the delay, even if the glyph is then dropped for lacking an atlas cell.
  if (speed > 254) {
    fade = 255;
  } else {
    fade = speed / 4 + 8;
    TypewriterState.cumulative_delay += (255 - speed) / 3 + 2;
  }
  // Hiragana use pre-made graphs: kind = code - 0x829D, so ぁ (0x829F) is kind 2 and 0x82F1 kind
  // 84.
  bool hiragana = code >= 0x829F && code <= 0x82F1;
  if (!hiragana && GlyphCellIndex(code) < 0) return;
  TypewriterState.fade_step = fade;
  GlyphEntry& e = new_entry();
  e.x = x;
  e.y = y;
  // Stored one higher, so 0 can mark large glyphs.
  e.line = TextCursor.line + 1;
  e.colour = colour;
  e.size = 0;
  e.fade_step = fade;
  e.timer = TypewriterState.cumulative_delay;
  e.effect = TypewriterState.effect;
  if (hiragana) {
    e.kind = code - 0x829D;
    return;
  }
  e.kind = 0;
  // Other characters get their own cell-sized image filled from the atlas, then a graph of it.
  e.soft_image = make_soft_image_argb(FontMetrics.cell_width, FontMetrics.cell_height);
  uint32_t* px = SoftImagePixels32(e.soft_image, nullptr, nullptr);
  if (px) CopyAtlasCellToPixels(code, px, FontMetrics.cell_width);
  e.graph = make_graph_from_soft_image(e.soft_image);
}

// Size is capped at LargeGlyphSizeMax; the image is 12 pixels wider and 20 taller than the size,
// and its timer is the current delay without adding to it.
void AddLargeGlyph(int code, uint32_t colour, int x, int size, int y) {
  if (code < 32 || list_full() || size <= 0) return;
  size = std::min(size, LargeGlyphSizeMax);
  GlyphEntry& e = new_entry();
  e.x = x;
  e.y = y;
  e.line = 0;
  e.colour = colour;
  e.size = size;
  e.timer = TypewriterState.cumulative_delay;
  e.effect = 0;
  e.fade_step = 10;
  e.kind = 0;
  e.soft_image = make_soft_image_argb(size + 12, size + 20);
  uint32_t* px = SoftImagePixels32(e.soft_image, nullptr, nullptr);
  if (px) {
    RasterizeGlyph(code, size);
    CopyLargeGlyphToPixels(size, px, size + 12);
  }
  e.graph = make_graph_from_soft_image(e.soft_image);
}

void AddRubyGlyphs(const std::string& text) {
  // Zero config values fall back to 10 and 7, so ruby glyphs are 8 pixels by default and sit 7
  // pixels above the text baseline.
  int base = EngineConfig.RubyMetrics[0] ? EngineConfig.RubyMetrics[0] : 10;
  int lift = EngineConfig.RubyMetrics[1] ? EngineConfig.RubyMetrics[1] : 7;
  int column = TextCursor.column;
  if (column == 0 && indent_mode()) column = 2;
  int x0 = column * SysVar[S_PitchX] / 2 + FaceState.indent;
  int y = TextCursor.line * SysVar[S_PitchY] + 12 - lift;
  for (size_t i = 0; i < text.size();) {
    int c = code_at(text, i);
    size_t len = sjis_char_len(text, i);
    // Each byte moves 5 pixels: the second full-width character, at byte 2, is drawn 10 pixels
    // right of the start.
    int p = static_cast<int>(i) + 1;
    // Blanks draw nothing but keep their room; the cursor is not advanced by ruby.
    if (c != 0x20 && c != 0x8140)
      AddLargeGlyph(c, static_cast<uint32_t>(SysVar[S_UnreadColour]), x0 + (p * 5 - 5), base * 4 / 5, y);
    i += len;
  }
}

void ParseInlineTag(const std::string& tag) {
  if (!tag.empty() && tag[0] == '~') {
    // The ruby text follows "~" (one blank after it separates it, as for other tags).
    size_t from = 1;
    if (from < tag.size() && tag[from] == ' ') ++from;
    AddRubyGlyphs(tag.substr(from));
    return;
  }
  // Name and arguments are both upper-cased, so file names in CV, SE, BG, FACE, SPR and NAME tags
  // are passed upper-case; unknown names are ignored.
  std::string up = sjis_upper(tag);
  size_t blank = sjis_find(up, ' ');
  std::string name = blank == std::string::npos ? up : up.substr(0, blank);
  std::string args = blank == std::string::npos ? std::string() : up.substr(blank + 1);

  if (name == "U") {
    // Arguments other than none, CV or SE queue nothing.
    if (args.empty()) AddInlineCommand(100);
    else if (args == "CV") AddInlineCommand(101);
    else if (args == "SE") AddInlineCommand(102);
  } else if (name == "SEOFF") {
    AddInlineCommand(103);
  } else if (name == "CV") {
    queue_action(2, 0, 0, args);
  } else if (name == "SE") {
    queue_action(3, 0, 0, args);
  } else if (name == "BG") {
    // Field 0 is the picture, field 1 the transition.
    queue_action(5, transition_or_default(GetParamInt(args, 1)), 0, GetParam(args, 0));
  } else if (name == "FACE") {
    queue_action(4, transition_or_default(GetParamInt(args, 1)), 0, GetParam(args, 0));
  } else if (name == "SPR") {
    int slot = GetParamInt(args, 1);
    // Slots outside 0..4 drop the tag.
    if (slot >= 0 && slot <= 4)
      queue_action(1, slot, transition_or_default(GetParamInt(args, 2)), GetParam(args, 0));
  } else if (name == "MANP") {
    int slot = GetParamInt(args, 1);
    if (slot >= 0 && slot <= 4) queue_action(9, slot, 0, GetParam(args, 0));
  } else if (name == "NAME") {
    queue_action(8, 0, 0, args);
  } else if (name == "FLASH" || name == "SHAKE") {
    queue_action(name == "FLASH" ? 6 : 7, GetParamInt(args, 0), GetParamInt(args, 1), "");
  } else if (name == "W") {
    // Checked first because the timer is written to the last entry, which must be the one just
    // added.
    if (list_full()) return;
    int n = ParseInt(args);
    // Right button (bit 2) or Ctrl held cuts the wait to a quarter: [W 40] waits 10.
    if ((MouseButtons & 2) || CtrlHeld) n /= 4;
    AddInlineCommand(106);
    GlyphList.entries[GlyphList.count - 1].timer = n;
  } else if (name == "P") {
    // A new page: cursor back to the origin and tag speed back to the message speed.
    TextCursor.line = 0;
    TextCursor.column = 0;
    TagSpeed = 0;
    AddInlineCommand(104);
  } else if (name == "=") {
    AddInlineCommand(105);
  } else if (name == "|") {
    AddInlineCommand(108);
  } else if (name == "S") {
    int n = ParseInt(args);
    // [S 0] restores the message speed; other values are clamped, so [S 300] gives 255 and [S -5]
    // gives 1.
    TagSpeed = n == 0 ? 0 : std::clamp(n, 1, 255);
  } else if (name == "E") {
    // AddGlyph copies this effect into each later glyph.
    TypewriterState.effect = ParseInt(args);
  } else if (name == "F") {
    LargeGlyphMode = ParseInt(args);
  } else if (name == "C") {
    TextColour = ParseHexColor3(args);
  }
}

// Inserts the two-character escape "\n" where a line would overflow; tags take no room and an
// existing escape starts a new line.
std::string PreWrapMessage(const std::string& text) {
  std::string s = text;
  const int limit = 2 * SysVar[S_CharsPerLine];
  const int start = 2 * indent_mode();
  int counter = start;
  // Byte offsets of the visible characters of the current line, the candidates for a break.
  std::vector<size_t> starts;  // visible characters of the current line
  for (size_t i = 0; i < s.size();) {
    char ch = s[i];
    size_t len = sjis_char_len(s, i);
    if (len == 1 && ch == '[') {
      size_t end = sjis_find(s, ']', sjis_next(s, i));
      i = end == std::string::npos ? s.size() : end + 1;
      continue;
    }
    if (len == 1 && ch == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 'N')) {
      counter = start;
      starts.clear();
      i += 2;
      continue;
    }
    counter += static_cast<int>(len);
    // With 20 characters per line and no indent the limit is 40: the 21st full-width character
    // brings the counter to 42, and a class 0 character breaks before itself.
    if (counter > limit) {
      int c = code_at(s, i);
      if (GetKinsokuClass(c) == 0) {
        // The character starts the next line and takes its columns there.
        s.insert(i, "\\n");
        counter = start + static_cast<int>(len);
        // The moved character now sits two bytes later, after the inserted escape.
        starts.assign(1, i + 2);
        i += 2 + len;
        continue;
      }
      // Move the nearest earlier double-byte character of class 0 down with what follows it.
      size_t at = std::string::npos;
      // The first character of the line stays: moving it down would gain nothing.
      for (size_t k = starts.size(); k-- > 1;) {
        size_t p = starts[k];
        if (sjis_char_len(s, p) == 2 && GetKinsokuClass(code_at(s, p)) == 0) {
          at = p;
          break;
        }
      }
      if (at != std::string::npos) {
        s.insert(at, "\\n");
        counter = start;
        starts.clear();
        // Resumes at the moved character, so it and those after it are counted again on the new
        // line.
        i = at + 2;
        continue;
      }
    }
    // With no break point found, the character stays on the overflowing line.
    starts.push_back(i);
    i += len;
  }
  return s;
}

bool LayoutTextPass(const std::string& text, int start, bool instant) {
  const int limit = 2 * SysVar[S_CharsPerLine];
  size_t i = start < 0 ? 0 : static_cast<size_t>(start);
  while (i < text.size()) {
    size_t len = sjis_char_len(text, i);
    char ch = text[i];
    if (len == 1 && ch == '[') {
      size_t end = find_tag_end(text, i);
      if (end == std::string::npos) {
        // An unterminated "[" is dropped with the character after it.
        i = sjis_next(text, sjis_next(text, i));
      } else {
        ParseInlineTag(text.substr(i + 1, end - i - 1));
        i = end + 1;
      }
      MessageScanPosition = static_cast<int>(i);
      continue;
    }
    if (len == 1 && ch == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'N')) {
      NewTextLine();
      i += 2;
      MessageScanPosition = static_cast<int>(i);
      continue;
    }
    int c = code_at(text, i);
    size_t next = i + len;
    bool last = next >= text.size();
    int n = last ? 0 : code_at(text, next);
    // A final non-zero class character may hang two columns past the limit: with limit 40, a
    // closing "。" at column 40 stays.
    int allowance = (last && GetKinsokuClass(c) != 0) ? 2 : 0;
    // At the last full-width column, a class 0 character followed by a non-zero one moves to the
    // next line so the pair stays together; at least 3 more bytes must remain.
    if (text.size() - next >= 3 && TextCursor.column == limit - 2 && GetKinsokuClass(c) == 0 &&
        GetKinsokuClass(n) != 0)
      NewTextLine();
    if (TextCursor.column >= limit + allowance) {
      NewTextLine();
      if (indent_mode()) TextCursor.column = 2;
    }
    if (indent_mode() && TextCursor.column == 0) TextCursor.column = is_opening_bracket(c) ? 0 : 2;
    // Instant display and skip lay out at 255; a tag speed overrides only when not instant.
    int speed = instant ? 255 : (SkipActive ? 255 : TextSpeed);
    if (TagSpeed != 0 && !instant) speed = TagSpeed;
    // Column 4 with a pitch of 24 gives x 48 plus the face indent; 12 is the baseline's offset
    // within a line.
    int x = TextCursor.column * SysVar[S_PitchX] / 2 + FaceState.indent;
    int base_y = TextCursor.line * SysVar[S_PitchY] + 12;
    int size = FontMetrics.size;
    int extra = 0;
    // Larger modes raise y so the glyph rests on the baseline and take 1, 2 or 4 extra columns.
    switch (LargeGlyphMode) {
      case 0: AddGlyph(c, TextColour, x, speed, base_y); break;
      case 1: AddLargeGlyph(c, TextColour, x, size * 5 / 3, base_y - size * 2 / 3); extra = 1; break;
      case 2: AddLargeGlyph(c, TextColour, x, size * 2, base_y - size * 3 / 2); extra = 2; break;
      case 3: AddLargeGlyph(c, TextColour, x, size * 3, base_y - size * 5 / 2); extra = 4; break;
      default: break;
    }
    // One column for a single-byte character, two for a double-byte one.
    TextCursor.column += 1 + (len == 2 ? 1 : 0) + extra;
    i = next;
    MessageScanPosition = static_cast<int>(i);
    if (last) {
      if (instant) return true;
      // The byte length plus one either adds to the page sum or sets the auto wait now.
      int length = static_cast<int>(text.size()) + 1;
      if (EngineConfig.AutoWaitFromPageLength)
        AutoTextLength += length;
      else
        SetAutoModeWait(length);
      NewTextLine();
      if (indent_mode()) TextCursor.column = 2;
      // The click mark goes to the start of the line below the message.
      SysVar[S_ClickMarkX] = 0;
      SysVar[S_ClickMarkY] = TextCursor.line * SysVar[S_PitchY] + 12;
      return true;
    }
  }
  return false;
}

void LayoutMessage() {
  // Nothing is laid out while a system screen is open.
  if (SystemScreenId != 0) return;
  // A forced auto wait applies only when the player's auto mode is off.
  if (SysVar[S_ForcedAutoWait] != 0 && AutoWait == 0) AutoWait = AutoCounter = SysVar[S_ForcedAutoWait];
  if (!PendingMessage.empty()) {
    PageLines.push_back(PendingMessage);
    PendingMessage.clear();
    MessageScanPosition = 0;
    TypingState = 1;
    // A name plate kept from the last page is dropped with its name.
    if (NamePlateState == 2) {
      NamePlateState = 0;
      SpeakerName.clear();
    }
    if (TextSpeed == 255) MarkTextWindowShown();
    if (SysVar[S_WindowShown] == 0) ShowTextWindow(0);
  }
  if (PageLines.empty()) {
    TypingState = 0;
    return;
  }
  std::string text = PageLines.back();
  if (EngineConfig.PreWrapMode == 1) {
    // The scan position counts in the raw message; the wrapped copy starts over only when the
    // message is laid out from its start.
    if (MessageScanPosition == 0) text = PreWrapMessage(text);
  }
  LayoutTextPass(text, MessageScanPosition, false);
  // Taken from the list's first entry, the page's first glyph or command; a command entry gives 0.
  TypewriterState.fade_step = GlyphList.entries[0].fade_step;
}

// Marks all 2000 entries as holding no images without freeing anything; count is left as it is.
void ResetGlyphEntries() {
  for (GlyphEntry& e : GlyphList.entries) {
    e.graph = -1;
    e.soft_image = -1;
    e.kind = 0;
  }
}

// Only the first count entries are touched; count, positions and timers stay, and command codes
// stay unless asked, so queue indices remain reachable.
void FreeGlyphEntries(bool clear_commands) {
  for (int i = 0; i < GlyphList.count; ++i) {
    GlyphEntry& e = GlyphList.entries[i];
    if (e.soft_image != -1) delete_soft_image(e.soft_image);
    if (e.graph != -1) delete_graph(e.graph);
    e.soft_image = e.graph = -1;
    e.kind = e.effect = e.line = 0;
    if (clear_commands) e.command = 0;
  }
}

// TextSpeed keeps its value.
void ResetMessageLayout() {
  GlyphList = GlyphListRecord{};
  TypewriterState = TypewriterStateRecord{};
  InlineActionQueue = InlineActionQueueRecord{};
  TextCursor = TextCursorRecord{};
  MessageScanPosition = TagSpeed = LargeGlyphMode = 0;
  TextColour = 0xFFFFFFFFu;
  PageLines.clear();
  PendingMessage.clear();
  SkipActive = SkipRequest = ForcedSkip = TypingState = 0;
  AutoWait = AutoCounter = AutoTextLength = NamePlateState = 0;
  SpeakerName.clear();
  PageSpeakerName.clear();
  PageVoiceNames.clear();
  PageScriptLine = 0;
}
