// Message drawing, typewriter reveal, page end and backlog (see text_page.h).
#include "graphics/text_page.h"

#include <algorithm>
#include <cstdio>

#include "core/mode_cells.h"
#include "graphics/background.h"
#include "graphics/effect_objects.h"
#include "graphics/glyph_atlas.h"
#include "graphics/quick_button_bar.h"
#include "graphics/scene_objects.h"
#include "graphics/message_layout.h"
#include "core/engine_config.h"
#include "graphics/text_window.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "script/script_vars.h"
#include "sound/sound.h"

// The four lists run in parallel. ClearTextPage pushes one entry onto each per finished page and
// trims them together, so index k names the same page in all four.
std::vector<std::string> BacklogTextList;
std::vector<std::string> BacklogSceneList;
std::vector<std::string> BacklogVoiceList;
std::vector<std::string> BacklogSpriteList;
// Set to 1000 by run_queued when PlayVoice returns nonzero. Command 100 then counts it down by 16
// per check instead of waiting on playback.
int32_t VoiceHoldCounter = 0;

// Unlike ResetTextPage, this also empties PageLines, but it leaves VoiceHoldCounter as it is.
void ClearBacklog() {
  PageLines.clear();
  BacklogTextList.clear();
  BacklogSceneList.clear();
  BacklogVoiceList.clear();
  BacklogSpriteList.clear();
}

namespace {

bool voice_playing() { return IsVoicePlaying() != 0; }
bool se_playing() { return IsSEPlaying() != 0; }

// Runs a queued action; true when it waits.
bool run_queued(GlyphEntry& e) {
  // Values 1..count index the queue. Codes 100 to 108 never get here, because run_command handles
  // them first; any other value outside 1..count is ignored and does not wait.
  if (e.command < 1 || e.command > InlineActionQueue.count) return false;
  const InlineAction& a = InlineActionQueue.entries[e.command];
  switch (a.kind) {
    case 1:
      // The name slot is written only when in range, but SetSprites runs with a.second either way.
      if (a.first >= 0 && a.first < kSpriteSlots) SpriteNames[a.first] = a.text;
      SetSprites(a.second);
      return false;
    case 2:
      // A voice that does not play holds the text for about a second instead.
      if (!SkipActive && PlayVoice(a.text) != 0) VoiceHoldCounter = 1000;
      return false;
    case 3:
      PlayCachedSound(a.text);
      return false;
    case 4:
      SetFace(a.text, a.first);
      return false;
    case 5:
      SetBackground(a.text, a.first);
      return false;
    case 8:
      ShowNamePlate(a.text, -1);
      return false;
    case 9:
      StartManpu(a.text, a.first, 0);
      // The entry is rewritten to command 107, so later checks of it wait on EffectObjectWait
      // instead of starting the manpu again.
      e.command = 107;
      return true;
    default:
      return false;
  }
}

// Runs the command of entry i; true when it waits.
bool run_command(int i) {
  GlyphEntry& e = GlyphList.entries[i];
  // Codes 100 to 108 are fixed commands; any other value is taken as an index into
  // InlineActionQueue.
  switch (e.command) {
    case 100:
      // From 1000, steps of 16 give 62 waiting checks; the 63rd goes to -8, clears the counter and
      // lets the text go on.
      if (VoiceHoldCounter > 0) {
        VoiceHoldCounter -= 16;
        if (VoiceHoldCounter > 0) return true;
        VoiceHoldCounter = 0;
        return false;
      }
      return voice_playing() || se_playing();
    case 101:
      return voice_playing();
    case 102:
      return se_playing();
    case 103:
      StopSE();
      return false;
    case 104:
      GlyphList.first_drawn = i + 1;
      NamePlateState = 0;
      return false;
    case 105: {
      // The first check moves the cell from 0 to 1 and waits, and it keeps waiting while the cell
      // is 1. Only a value other than 0 or 1, set outside this function, releases it and puts the
      // cell back to 0.
      int32_t& w = TextClickWait;
      if (w == 0) {
        w = 1;
        return true;
      }
      if (w == 1) return true;
      w = 0;
      return false;
    }
    case 106:
    case 108:
      return false;
    case 107:
      return EffectObjectWait != 0;
    default:
      return run_queued(e);
  }
}

void draw_glyph_entry(const GlyphEntry& e, int c, int alpha) {
  // Kinds 2..84 pick HiraganaGraphs[kind - 2], so kind 2 is index 0 and kind 84 is index 82.
  // Command entries (kind 1) and all other kinds draw nothing.
  int graph = e.kind == 0 ? e.graph : (e.kind >= 2 && e.kind <= 84 ? HiraganaGraphs[e.kind - 2] : -1);
  if (graph < 0) return;
  // The colour is 0xRRGGBB: for example, 0xFF8000 gives brightness 255, 128, 0.
  set_draw_brightness((e.colour >> 16) & 0xFF, (e.colour >> 8) & 0xFF, e.colour & 0xFF);
  // c is the remaining fade, from 255 (hidden) to 0 (shown). With alpha 255 and c 51 the blend
  // parameter is 204.
  set_blend_mode(1, alpha * (255 - c) / 255);
  int x = ScreenOffsetX + SysVar[184] + SysVar[186] + e.x;
  int y;
  if (TypewriterState.compressed && e.line != 0)
    y = ScreenOffsetY + SysVar[185] + SysVar[187] + (e.line - 1) * (SysVar[193] - 8) + 4;
  else
    y = ScreenOffsetY + SysVar[185] + SysVar[187] + e.y;
  int effect = e.effect != 0 ? e.effect : SysVar[23];
  int w = FontMetrics.cell_width, h = FontMetrics.cell_height;
  switch (effect) {
    case 0:
      draw_graph(x, y, graph, 1);
      break;
    case 1:
      // The glyph's top rows are drawn pushed down by c*h/255: with h 32 and c 128, the offset is
      // 16 and 16 rows are drawn.
      draw_graph_part(x, y + c * h / 255, 0, 0, w, h - c * h / 255, graph, 1);
      break;
    case 2:
      // Source columns from c*w/255 onward are drawn, so c 255 leaves a width of 0.
      draw_graph_part(x, y, c * w / 255, 0, w - c * w / 255, h, graph, 1);
      break;
    case 3:
    case 4:
    case 5:
    case 6: {
      // Effect 3 grows from scale 0 to 255/255 as c falls. Effects 4..6 shrink from 255 + (effect
      // - 3) * c: for effect 5 and c 100, that is 455/255. The centre stays fixed.
      int s = effect == 3 ? 255 - c : 255 + (effect - 3) * c;
      int hw = (s * w / 255) / 2, hh = (s * h / 255) / 2;
      draw_graph_stretched(x + w / 2 - hw, y + h / 2 - hh, x + w / 2 + hw, y + h / 2 + hh, graph, 1);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void DrawMessageGlyphs(int alpha) {
  // A step of 0 is taken as 100, so glyph timers always fall.
  if (TypewriterState.fade_step == 0) TypewriterState.fade_step = 100;
  bool active = false, waiting = false;
  // Entries before first_drawn belong to a page replaced by command 104 and are neither drawn nor
  // run.
  for (int i = GlyphList.first_drawn; i < GlyphList.count; ++i) {
    GlyphEntry& e = GlyphList.entries[i];
    // A pending command ends the pass, so glyphs after it are neither drawn nor timed until its
    // timer is 0. It starts counting only once the entry before it has finished.
    if (e.kind == 1) {
      if (e.timer == 0) continue;
      active = true;
      if (i != 0 && GlyphList.entries[i - 1].timer != 0) break;
      e.timer -= 16;
      if (e.timer >= 0) break;
      e.timer = 0;
      if (run_command(i)) {
        waiting = true;
        // With a timer of 1, the next call's 1 - 16 is negative at once, so a waiting command is
        // checked again every call.
        e.timer = 1;
      }
      break;
    }
    int c = 0;
    if (e.timer > 0) {
      // A timer above 255 keeps the glyph hidden. For example, 400 with step 100 becomes 300 and c
      // stays 255, so the cumulative delays give the typewriter order.
      int t = e.timer - TypewriterState.fade_step;
      if (t <= 0) {
        e.timer = 0;
      } else {
        e.timer = t;
        active = true;
        c = std::min(t, 255);
        // When a glyph enters 201..255 of its fade, its own fade_step becomes the step for all
        // later glyphs, so speed changes take effect as the reveal reaches them.
        if (t > 200 && t <= 255) TypewriterState.fade_step = e.fade_step;
      }
    }
    draw_glyph_entry(e, c, alpha);
  }
  set_draw_brightness(255, 255, 255);
  // TypingState drops to 0 only when nothing is fading and no command is pending or waiting.
  if (!active && !waiting) TypingState = 0;
}

// Only the first pending command is touched: timer 1 ends its countdown on the next draw. Glyph
// fades are left as they are.
void FinishCurrentGlyph() {
  for (int i = GlyphList.first_drawn; i < GlyphList.count; ++i) {
    GlyphEntry& e = GlyphList.entries[i];
    if (e.kind == 1 && e.timer > 0) {
      e.timer = 1;
      return;
    }
  }
}

void ShowAllGlyphs() {
  if (TypingState == 0) return;
  // Zeroing every timer also marks every command done, so commands not yet reached are skipped
  // rather than run. Only the page starts of command 104 are applied, and the last one wins.
  for (int i = 0; i < GlyphList.count; ++i) {
    GlyphEntry& e = GlyphList.entries[i];
    // A new page inside the message still takes effect when typing is skipped.
    if (e.kind == 1 && e.timer != 0 && e.command == 104 && i >= GlyphList.first_drawn) {
      GlyphList.first_drawn = i + 1;
      NamePlateState = 0;
    }
    e.timer = 0;
  }
}

void ShowAllGlyphsIfTyping() {
  if (TypingState == 1) ShowAllGlyphs();
}

std::string BacklogTextOfPage(const std::vector<std::string>& lines, std::string& voices) {
  std::string text;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k == 0) {
      // The first line is kept even when empty; later empty lines are dropped. For example, {"a",
      // "", "b"} gives "a\nb".
      text = lines[0];
    } else if (!lines[k].empty()) {
      text += '\n';
      text += lines[k];
    }
  }
  // Lower-case voice tags: the name goes to the voice field.
  for (;;) {
    size_t at = std::string::npos;
    // Each pass rescans from the start on character boundaries and removes one tag. For example,
    // "x[cv v1]y[cv v2]" leaves "xy" and appends "v1,v2" to voices.
    for (size_t i = 0; i < text.size(); i = sjis_next(text, i))
      if (text.compare(i, 4, "[cv ") == 0) {
        at = i;
        break;
      }
    if (at == std::string::npos) break;
    // An unclosed tag takes the rest of the text as its name and erases it all.
    size_t end = sjis_find(text, ']', at + 4);
    std::string name = text.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4);
    text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    if (!voices.empty()) voices += ',';
    voices += name;
  }
  // Every pair of line feeds becomes one, until none is left (a line feed is never a trail byte).
  for (size_t p; (p = text.find("\n\n")) != std::string::npos;) text.erase(p, 1);
  // Line-break escapes and tags, walking characters.
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t len = sjis_char_len(text, i);
    // A single-byte backslash followed by n or N is dropped with nothing in its place.
    if (len == 1 && text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'N')) {
      i += 2;
      continue;
    }
    out.append(text, i, len);
    i += len;
  }
  std::string clean;
  for (size_t i = 0; i < out.size();) {
    size_t len = sjis_char_len(out, i);
    // Any bracketed tag is removed through its ']', but an unclosed '[' is kept.
    if (len == 1 && out[i] == '[') {
      size_t end = sjis_find(out, ']', i + 1);
      if (end != std::string::npos) {
        i = end + 1;
        continue;
      }
    }
    clean.append(out, i, len);
    i += len;
  }
  return clean;
}

void ClearTextPage() {
  FreeGlyphEntries(true);
  // The next page's reveal delay starts at 0 when text speed is above 254 or skip is on, and at
  // 255 otherwise.
  TypewriterState.cumulative_delay = (TextSpeed > 254 || SkipActive) ? 0 : 255;
  InlineActionQueue.count = 0;
  GlyphList.count = 0;
  GlyphList.first_drawn = 0;
  TextCursor = {};
  TagSpeed = 0;
  TypewriterState.effect = 0;
  TextClickWait = 0;
  TypewriterState.compressed = 0;
  VoiceHoldCounter = 0;
  QuickButtonPageHook();
  // An entry is recorded only when SysVar[1] is nonzero, GameMode is not 4, the page has lines,
  // and the cleaned text is non-empty.
  if (SysVar[1] != 0 && GameMode != 4 && !PageLines.empty()) {
    std::string text = BacklogTextOfPage(PageLines, PageVoiceNames);
    if (!text.empty()) {
      std::string scene = BgName;
      if (SysVar[150] != 0) {
        char buf[64];
        // With SysVar[150] set, the scene becomes the background name plus ",a,b,c", for example
        // "name,3,0,1".
        std::snprintf(buf, sizeof buf, ",%d,%d,%d", SysVar[151], SysVar[157], SysVar[158]);
        scene += buf;
      }
      std::string sprites;
      int count = SpriteCount;
      if (count != 0) {
        // A count of -1 stores one name; otherwise the first names up to 5 are stored, then the
        // script line, for example "a,b,120".
        int n = count == -1 ? 1 : std::min(count, 5);
        for (int k = 0; k < n; ++k) {
          if (k) sprites += ',';
          sprites += SpriteNames[k];
        }
        sprites += ',' + std::to_string(PageScriptLine);
      }
      BacklogTextList.push_back(text);
      BacklogSceneList.push_back(scene);
      // A page without a speaker gives an entry starting with a comma.
      BacklogVoiceList.push_back(PageSpeakerName + "," + PageVoiceNames);
      BacklogSpriteList.push_back(sprites);
    }
  }
  // The page buffers are cleared whether or not an entry was recorded.
  PageLines.clear();
  PageSpeakerName.clear();
  PageVoiceNames.clear();
  // Past 300 entries, the oldest 50 are dropped from all four lists at once, so 301 becomes 251.
  if (BacklogTextList.size() > static_cast<size_t>(BacklogMax)) {
    for (auto* list : {&BacklogTextList, &BacklogSceneList, &BacklogVoiceList, &BacklogSpriteList})
      list->erase(list->begin(), list->begin() + std::min<size_t>(BacklogTrim, list->size()));
  }
  // A name shown on this page (state 1) is dropped at the page end. Without text-only plates this
  // happens only when SysVar[40] is 1; otherwise state 1 becomes 2.
  if (EngineConfig.NamePlateTextOnly) {
    if (NamePlateState == 1) {
      NamePlateState = 0;
      SpeakerName.clear();
    }
  } else {
    if (NamePlateState == 1 && SysVar[40] == 1) {
      NamePlateState = 0;
      SpeakerName.clear();
    }
    if (NamePlateState == 1) NamePlateState = 2;
  }
}

void ShowTextPageInstant(int colour, const std::vector<std::string>& lines) {
  FreeGlyphEntries(false);
  GlyphList.count = 0;
  GlyphList.first_drawn = 0;
  TextCursor = {};
  TagSpeed = 0;
  TypewriterState.effect = 0;
  // With no cumulative delay, every glyph is laid out ready to show at once.
  TypewriterState.cumulative_delay = 0;
  uint32_t saved = TextColour;
  // A colour of -1 means 0xFFFFFFFF; TextColour is restored after the lines are laid out.
  TextColour = colour == -1 ? 0xFFFFFFFFu : static_cast<uint32_t>(colour);
  for (const std::string& s : lines) {
    // Lines past the layout's line count in SysVar[191] are dropped.
    if (TextCursor.line >= SysVar[191]) break;
    // When layout fails, the cursor does not advance, so the next line starts where this one
    // stopped.
    if (LayoutTextPass(s, 0, true)) {
      TextCursor.column = EngineConfig.TextIndentMode ? 2 : 0;
      TextCursor.line += 1;
    } else {
      TypingState = 0;
    }
  }
  TextColour = saved;
  // The actions of a page shown again are not performed again; a new page inside it is.
  for (int i = 0; i < GlyphList.count; ++i) {
    GlyphEntry& e = GlyphList.entries[i];
    if (e.kind != 1) continue;
    if (e.command == 104) GlyphList.first_drawn = i + 1;
    e.timer = 0;
  }
}

// PageLines is kept here, unlike in ClearBacklog.
void ResetTextPage() {
  BacklogTextList.clear();
  BacklogSceneList.clear();
  BacklogVoiceList.clear();
  BacklogSpriteList.clear();
  VoiceHoldCounter = 0;
}
