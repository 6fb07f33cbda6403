#pragma once
// Message layout: one text line of the story script is laid out at once into the page's
// glyph list (glyph entries with timers, command entries for inline tags), with line
// breaking, the kinsoku rules, indentation, ruby, large glyphs and the inline tag language.
// Also the text-state cells that skip, auto mode and typing share.
#include <cstdint>
#include <string>
#include <vector>

constexpr int GlyphListMax = 2000;
constexpr int InlineActionMax = 19;

struct GlyphEntry {
  int soft_image = -1;
  int graph = -1;
  uint32_t colour = 0;
  int x = 0, y = 0;
  int line = 0;       // line + 1 for atlas glyphs, 0 for large glyphs
  int kind = 0;       // 0 own graph, 1 command, 2..84 pre-made hiragana
  int size = 0;       // 0 atlas size, else the pixel size of a large glyph
  int timer = 0;
  int effect = 0;
  int fade_step = 0;
  int command = 0;    // 1..19 queue index, or 100..108
};
struct GlyphListRecord {
  GlyphEntry entries[GlyphListMax];
  int count = 0;
  int first_drawn = 0;
};
extern GlyphListRecord GlyphList;

struct TypewriterStateRecord {
  int cumulative_delay = 0;
  int fade_step = 0;
  int effect = 0;
  int compressed = 0;
};
extern TypewriterStateRecord TypewriterState;

struct InlineAction {
  int kind = 0;  // 1 sprite, 2 voice, 3 sound, 4 face, 5 background, 6 flash, 7 shake, 8 name, 9 effect object
  int first = 0;
  int second = 0;
  std::string text;
};
struct InlineActionQueueRecord {
  int count = 0;
  InlineAction entries[InlineActionMax + 1];  // 1..19
};
extern InlineActionQueueRecord InlineActionQueue;

struct TextCursorRecord {
  int column = 0;  // half-width units
  int line = 0;
};
extern TextCursorRecord TextCursor;
extern int MessageScanPosition;
extern int TagSpeed;
extern uint32_t TextColour;
extern int LargeGlyphMode;
extern std::vector<std::string> PageLines;
extern std::string PendingMessage;

// Text-state cells shared by typing, skip and auto mode.
extern int32_t SkipActive;      // skipping now
extern int32_t SkipRequest;     // skip asked for by the player
extern int32_t ForcedSkip;      // skip forced by a held Ctrl
extern int32_t TypingState;     // 1 typing, 0 done, 2 auto switched off during typing
extern int32_t AutoWait;        // auto mode speed, 0 = off
extern int32_t AutoCounter;     // frames left of the auto wait
extern int32_t AutoTextLength;  // page length summed for the page-length auto wait
extern int32_t NamePlateState;  // 0 hidden, 1 shown, 2 kept from the last page
extern std::string SpeakerName;
extern std::string PageSpeakerName;
extern std::string PageVoiceNames;
extern int32_t PageScriptLine;
// Message speed 0..255 (255 shows a page at once), set by ApplyTextSpeed.
extern int32_t TextSpeed;

void LayoutMessage();
void ParseInlineTag(const std::string& tag);
void AddInlineCommand(int code);
void NewTextLine();
void AddGlyph(int code, uint32_t colour, int x, int speed, int y);
void AddLargeGlyph(int code, uint32_t colour, int x, int size, int y);
void AddRubyGlyphs(const std::string& text);
int GetKinsokuClass(int code);
std::string SubstituteNames(const std::string& text);
int SetAutoModeWait(int length);
int VisibleTextLength(const std::string& text);

// The pre-wrap pass on its own (inserts "\n" escapes where lines would overflow).
std::string PreWrapMessage(const std::string& text);
// The main pass over one text from a byte position; with instant set, the differences of the
// instant page display apply (no auto wait, the line advance at the end does not compress).
// Returns false when the text ended with a tag or a line-break escape.
bool LayoutTextPass(const std::string& text, int start, bool instant);
// Sets the graph and soft image of every entry to -1 and the kinds to 0 (boot).
void ResetGlyphEntries();
// Frees every entry's images and clears its kind, effect, line and (when asked) command code.
void FreeGlyphEntries(bool clear_commands);

// The glyph list, typewriter, cursor, skip and auto cells and the page texts back to program
// start.
void ResetMessageLayout();
