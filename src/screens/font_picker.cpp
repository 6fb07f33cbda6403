// The font picker of the configuration screen (see config_screen.h).
#include <algorithm>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/glyph_atlas.h"
#include "graphics/message_layout.h"
#include "graphics/soft_image_ops.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "screens/config_screen.h"

namespace {

// The picker's state lives in the configuration screen's working copy, so every function here
// reads and writes ConfigWorkCopy.picker.
FontPickerStateRecord& fp() { return ConfigWorkCopy.picker; }

constexpr uint32_t kYellow = 0xFFFFFF00, kGreen = 0xFF00FF00, kGrey = 0xFFD0D0D0, kWhite = 0xFFFFFFFF;

// Hover wins over the on state: a hovered chosen face or a hovered bold switch that is on shows
// yellow, not green.
uint32_t item_colour(bool hovered, bool on) { return hovered ? kYellow : on ? kGreen : kGrey; }

// The new face in use everywhere once the atlas is whole.
void finish_rebuild() {
  fp().rebuilding = 0;
  ResetGlyphGraphs(2);
  ShowTextPageInstant(-1, PageLines);
}

}  // namespace

void OpenFontPicker() {
  FontPickerStateRecord& p = fp();
  // Closing first drops any earlier image and graph, and completes a rebuild still running, before
  // the new layout is made.
  CloseFontPicker();
  // Kept so that a cancel (right click or a click on no item) puts bold back as it was.
  p.bold_at_open = FontSettings.bold;
  p.count = static_cast<int32_t>(FontNameList.size());
  // Up to 48 names fit on a page, in at most three columns of 16; for example 40 faces give
  // min(40/16+1, 3) = 3 columns and 16 rows, while 10 faces give 2 columns and 10 rows.
  if (p.count > 16) {
    p.columns = std::min(p.count / 16 + 1, 3);
    p.rows = 16;
  } else {
    // Two columns make the panel 400 wide, which is as far as the header items reach.
    p.columns = 2;
    p.rows = p.count;
  }
  p.pages = p.count / 48 + 1;
  p.page = 0;
  // The extra 32 pixels are the header row with bold, apply and the page arrows.
  p.image = make_soft_image_argb(p.columns * 200, p.rows * 20 + 32);
  p.x = (EngineConfig.ScreenWidth - (p.columns * 200 + 16)) / 2;
  p.y = (EngineConfig.ScreenHeight - (p.rows * 20 + 32)) / 2;
  // chosen is one-based; 0 stays when the current FontName is not in the list.
  p.chosen = 0;
  for (int i = 0; i < p.count; ++i)
    if (FontNameList[i] == FontName) {
      p.chosen = i + 1;
      break;
    }
  p.hovered = 0;
  p.open = 1;
  DrawFontPicker();
}

void DrawFontPicker() {
  FontPickerStateRecord& p = fp();
  if (p.image < 0) return;
  int w = 0, h = 0;
  get_soft_image_size(p.image, &w, &h);
  fill_soft_image(p.image, 64, 64, 64, 208);
  OutlineSoftImageRect(p.image, 0, 0, w - 1, h - 1, kWhite);
  // Item i of the page sits in column i/16 and row i%16; for example i = 20 is drawn at x 208, y
  // 112.
  for (int i = 0; i < 48 && p.page * 48 + i < p.count; ++i) {
    const int index = p.page * 48 + i;
    const uint32_t c = item_colour(p.hovered == i + 1, p.chosen == index + 1);
    DrawSmallTextToSoftImage(FontNameList[index], (i / 16) * 200 + 8, (i % 16) * 20 + 32, 180, c, p.image);
  }
  // The header items use hover codes 110 to 113, outside the 1..48 range of list items.
  DrawSmallTextToSoftImage(utf8_to_sjis("太字"), 250, 4, 50, item_colour(p.hovered == 110, FontSettings.bold != 0),
                           p.image);
  DrawSmallTextToSoftImage(utf8_to_sjis("適用終了"), 290, 4, 100, item_colour(p.hovered == 111, false), p.image);
  if (p.pages > 1) {
    DrawSmallTextToSoftImage(utf8_to_sjis("←"), 356, 4, 50, item_colour(p.hovered == 112, false), p.image);
    DrawSmallTextToSoftImage(utf8_to_sjis("→"), 374, 4, 50, item_colour(p.hovered == 113, false), p.image);
  }
  // The green fill grows with FontAtlasRebuildPercent; at 50 it covers half of the inner width.
  if (p.rebuilding) {
    // The progress bar across the middle of the panel.
    const int x1 = 8, x2 = w - 8, y1 = h / 2 - 8, y2 = h / 2 + 8;
    FillSoftImageRect(p.image, x1, y1, x2, y2, 0xFF202020);
    OutlineSoftImageRect(p.image, x1, y1, x2 - 1, y2 - 1, kWhite);
    FillSoftImageRect(p.image, x1 + 2, y1 + 2, x1 + 2 + (x2 - x1 - 4) * FontAtlasRebuildPercent() / 100, y2 - 2,
                      kGreen);
  }
  // The graph is remade from the soft image on every redraw, the old one deleted first.
  delete_graph(p.graph);
  p.graph = make_graph_from_soft_image(p.image);
}

void StepFontPickerRebuild() {
  FontPickerStateRecord& p = fp();
  if (!p.rebuilding) return;
  // A zero result means the atlas is not yet whole, so one step is taken and the progress bar
  // redrawn per call.
  if (StepFontAtlasRebuild(1) == 0) {
    DrawFontPicker();
    return;
  }
  finish_rebuild();
  CloseFontPicker();
}

void FontPickerHover() {
  FontPickerStateRecord& p = fp();
  if (p.rebuilding) return;
  const int x = MouseX - p.x, y = MouseY - p.y;
  int item = 0;
  if (x >= 0 && x < p.columns * 200 && y >= 0 && y < p.rows * 20 + 32) {
    if (y < 32) {
      // Header hit zones by x: 250–289 bold, 290–355 apply, 356–373 previous page, 374–399 next
      // page.
      if (x >= 250 && x < 290) item = 110;
      else if (x >= 290 && x < 356) item = 111;
      else if (x >= 356 && x < 374) item = 112;
      else if (x >= 374 && x < 400) item = 113;
    } else {
      // Row plus 16 per column, one-based; for example x 230, y 92 gives (92-32)/20 + 1*16 + 1 =
      // 20, the item drawn with i = 19.
      item = (y - 32) / 20 + (x / 200) * 16 + 1;
      // Slots past the last face of the page are no hit.
      if (p.page * 48 + item > p.count) item = 0;
    }
    if (p.pages <= 1 && (item == 112 || item == 113)) item = 0;
  }
  // Redrawn only when the hovered item changes.
  if (item != p.hovered) {
    p.hovered = item;
    DrawFontPicker();
  }
}

void FontPickerClick(int flags) {
  FontPickerStateRecord& p = fp();
  if (p.rebuilding) return;
  const int item = p.hovered;
  // Cancelling keeps FontName untouched and only restores the bold setting.
  if (!(flags & 1) || item == 0) {
    FontSettings.bold = p.bold_at_open;
    CloseFontPicker();
    return;
  }
  if (item >= 1 && item <= 48) {
    // Picking a name only marks it; FontName changes on apply.
    p.chosen = p.page * 48 + item;
  } else if (item == 110) {
    FontSettings.bold = 1 - FontSettings.bold;
    DrawFontPicker();
  } else if (item == 111) {
    // Without a chosen face (the current one is not installed and none was picked) nothing
    // changes.
    if (p.chosen >= 1 && p.chosen <= static_cast<int>(FontNameList.size())) {
      // Apply sets the face and starts the atlas rebuild; the picker stays open with its progress
      // bar, and StepFontPickerRebuild closes it when the atlas is done.
      FontName = FontNameList[p.chosen - 1];
      BeginFontAtlasRebuild();
      p.rebuilding = 1;
      p.hovered = 0;
      DrawFontPicker();
      return;
    }
    CloseFontPicker();
  } else if (item == 112) {
    // Both arrows wrap: previous from page 0 goes to the last page, next from the last goes to 0.
    p.page = p.page > 0 ? p.page - 1 : p.pages - 1;
    DrawFontPicker();
  } else if (item == 113) {
    p.page = p.page + 1 < p.pages ? p.page + 1 : 0;
    DrawFontPicker();
  }
}

void CloseFontPicker() {
  FontPickerStateRecord& p = fp();
  if (p.rebuilding) {
    // Closing during a rebuild runs the remaining steps in FontAtlasRebuildRows-sized chunks until
    // done, so the new face is complete before the picker goes.
    while (StepFontAtlasRebuild(FontAtlasRebuildRows) == 0) {
    }
    finish_rebuild();
  }
  delete_graph(p.graph);
  p.graph = -1;
  if (p.image >= 0) delete_soft_image(p.image);
  p.image = -1;
  p.open = 0;
  p.hovered = 0;
}
