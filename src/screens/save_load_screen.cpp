/*
 * Runs the save and load screen. Opening it captures the game screen, loads the sheets and one
 * panel image per slot position, and reads the first bytes of every slot file to learn whether it
 * exists, whether it is damaged and what its slot line says. Each frame the hover update chooses
 * one id: a tab (1..20), a button (21..28) or a slot panel (100 + i). A click acts on that id at
 * once, through a sub-mode (delete, or copy and move with a source then a target), or through a
 * confirm panel whose answer comes back in SaveLoadConfirmed. All state sits in SaveScreenState.
 * Soft images hold the pixels and graphs are made from them, so a graph is remade after each
 * change to its image.
 */
#include "screens/save_load_screen.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/debug_log.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/composer.h"
#include "graphics/message_layout.h"
#include "graphics/movie.h"
#include "graphics/picture_loader.h"
#include "graphics/soft_image_ops.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/transitions.h"
#include "graphics/window_menu.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "screens/confirm_panel.h"
#include "screens/save_load.h"
#include "screens/system_defs.h"
#include "script/script_cells.h"
#include "script/script_vars.h"
#include "sound/sound.h"

// The only record of the screen's state; every function below reaches it through the alias st, and
// ResetSaveLoadScreen puts it back to its default value.
SaveScreenStateRecord SaveScreenState;

namespace {

SaveScreenStateRecord& st = SaveScreenState;

// A temporary name in the save folder that no slot file can take (slot files are "saveNN.sav").
constexpr const char* kSwapName = "swap.tmp";

// Reads one entry of the save-screen layout settings; a rectangle takes four entries in a row,
// starting at its index.
int layout(int index) { return EngineConfig.SaveScreenLayout[index]; }
// Zero or a negative value in the settings counts as 2 columns and 5 rows, matching SlotsPerPage's
// defaults.
int columns() { return layout(SlColumns) > 0 ? layout(SlColumns) : 2; }
int rows() { return layout(SlRows) > 0 ? layout(SlRows) : 5; }

// A half-open rectangle: x2 and y2 are outside it, so a rectangle with all zeros holds no point.
struct Rect {
  int x1, y1, x2, y2;
  bool holds(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
  int w() const { return x2 - x1; }
  int h() const { return y2 - y1; }
};
// The four layout entries from index onward, read as x1, y1, x2, y2.
Rect rect_at(int index) { return {layout(index), layout(index + 1), layout(index + 2), layout(index + 3)}; }

// The button rectangle of a hovered id 21..28.
int button_layout_index(int id) {
  // Ids 21..28 are the buttons set by UpdateSaveLoadHover; any other id gives -1.
  switch (id) {
    case 21: return SlDeleteRect;
    case 22: return SlCloseRect;
    case 23: return SlPageBackRect;
    case 24: return SlPageForwardRect;
    case 25: return SlCopyRect;
    case 26: return SlMoveRect;
    case 27: return SlToSaveRect;
    case 28: return SlToLoadRect;
    default: return -1;
  }
}

// Tab j (page j, 0-based) is offset from the first tab by j steps, e.g. j = 2 lies at SlTabX + 2 *
// SlTabStepX, SlTabY + 2 * SlTabStepY.
Rect tab_rect(int j) {
  const int x = layout(SlTabX) + j * layout(SlTabStepX), y = layout(SlTabY) + j * layout(SlTabStepY);
  return {x, y, x + layout(SlTabWidth), y + layout(SlTabHeight)};
}

// Order 0 fills rows first: with 2 columns, index 7 is column 1, row 3. Any other order fills
// columns first: with 5 rows, index 7 is column 1, row 2.
void slot_position(int i, int* x, int* y) {
  if (layout(SlSlotOrder) == 0) {
    *x = layout(SlGridX) + (i % columns()) * layout(SlColumnPitch);
    *y = layout(SlGridY) + (i / columns()) * layout(SlRowPitch);
  } else {
    *x = layout(SlGridX) + (i / rows()) * layout(SlColumnPitch);
    *y = layout(SlGridY) + (i % rows()) * layout(SlRowPitch);
  }
}

// Pages 1-based in the settings: the quick-save and auto-save pages take no manual save.
bool rotation_page(int page0) {
  // page0 is 0-based while the settings' page numbers are 1-based, so a setting of 0 matches no
  // page.
  return page0 + 1 == layout(SlQuickSavePage) || page0 + 1 == layout(SlAutoSavePage);
}

// Each handle is set to -1 after being freed, so a second free or a free of an unset handle does
// nothing.
void free_image(int& image) {
  if (image >= 0) delete_soft_image(image);
  image = -1;
}
void free_graph(int& graph) {
  if (graph >= 0) delete_graph(graph);
  graph = -1;
}
// The old graph is always freed; a new one is made only when the image exists, so a missing image
// leaves the graph at -1.
void remake_graph(int image, int& graph) {
  free_graph(graph);
  if (image >= 0) graph = make_graph_from_soft_image(image);
}

// A slot file's only valid size follows from the thumbnail size the settings ask for; read_slot
// marks every file of another size as damaged without reading it.
int expected_slot_size() {
  int w = 0, h = 0;
  SlotThumbnailSize(layout(SlThumbWidth), layout(SlThumbHeight), &w, &h);
  return static_cast<int>(SlotFileSize(w, h));
}

// Existence, damage and slot line of one slot, from the first 256 bytes of its file.
void read_slot(int slot) {
  // The three fields are reset first, so a file that has vanished since the last read shows as an
  // empty slot.
  const std::string path = SlotFilePath(slot);
  st.exists[slot] = 0;
  st.damaged[slot] = 0;
  st.slot_line[slot].clear();
  if (!file_exists(path)) return;
  st.exists[slot] = 1;
  // A wrong size counts as damaged and stops here; the file is left on disk.
  if (get_file_size(path) != expected_slot_size()) {
    st.damaged[slot] = 1;
    return;
  }
  int f = file_open_read(path);
  if (f < 0) {
    st.damaged[slot] = 1;
    return;
  }
  char buf[256];
  int64_t n = file_read(f, buf, sizeof buf);
  file_close(f);
  // An empty read or a read error also counts as damaged.
  if (n <= 0) {
    st.damaged[slot] = 1;
    return;
  }
  // The slot line is the first string of the header, after its two-byte entry count.
  size_t len = 2;
  while (len < static_cast<size_t>(n) && buf[len] != 0) ++len;
  // The line runs to the first NUL, or to the end of the bytes read when none comes first; a
  // header with an empty string leaves the line empty.
  if (len > 2) st.slot_line[slot].assign(buf + 2, len - 2);
}

void read_all_slots() {
  for (int slot = kSlotMin; slot <= kSlotMax; ++slot) read_slot(slot);
}

const char* part_name(int part, int mode, bool fallback) {
  static const char* save_names[5] = {"sys_sv1", "sys_sv2", "sys_sv3", "sys_sv4", "sys_sv_on"};
  static const char* load_names[5] = {"sys_ld1", "sys_ld2", "sys_ld3", "sys_ld4", "sys_ld_on"};
  if (fallback) {
    if (part == 2) return "sys_sv3";
    if (part == 3) return "sys_sv4";
    if (part == 4) return mode == 1 ? "sys_sv2" : "sys_ld2";
  }
  return mode == 1 ? save_names[part] : load_names[part];
}

void load_parts(int mode, bool all) {
  for (int part = 0; part < 5; ++part) {
    if (!all && (part == 2 || part == 3)) continue;
    free_graph(st.part_graphs[part]);
    free_image(st.part_images[part]);
    // A part with a stand-in reports only the stand-in missing; the highlight sheet's stand-in
    // is sheet 2, which reports itself.
    const bool has_fallback = part >= 2;
    int image = -1;
    {
      std::optional<QuietFileReports> quiet;
      if (has_fallback) quiet.emplace();
      // Only the highlight sheet is loaded through the flagged loader.
      image = part == 4 ? LoadImageByNameFlagged(part_name(part, mode, false))
                        : LoadImageByName(part_name(part, mode, false));
    }
    if (image < 0 && has_fallback) {
      std::optional<QuietFileReports> quiet;
      if (part == 4) quiet.emplace();
      image = LoadImageByName(part_name(part, mode, true));
    }
    st.part_images[part] = image;
  }
}

// Sheets 1 and 2 over a copy of the capture, so their transparent areas show the game screen.
void put_capture_under_sheets() {
  // Without a capture the sheets are used as loaded.
  if (ScreenCaptureImage < 0) return;
  for (int part = 0; part < 2; ++part) {
    if (st.part_images[part] < 0) continue;
    // Each sheet is blended onto its own copy of the capture, which then takes the sheet's place;
    // if the copy fails, that sheet stays as loaded.
    int merged = DuplicateSoftImageNoAlpha(ScreenCaptureImage);
    if (merged < 0) continue;
    BlendSoftImage(merged, 0, 0, st.part_images[part]);
    delete_soft_image(st.part_images[part]);
    st.part_images[part] = merged;
  }
}

// The vectors are emptied after freeing, so DrawSlotPanel finds no panel until OpenSaveLoadScreen
// assigns new ones.
void free_panels() {
  for (int& g : st.panel_graphs) free_graph(g);
  for (int& i : st.panel_images) free_image(i);
  st.panel_graphs.clear();
  st.panel_images.clear();
}

void free_everything() {
  for (int part = 0; part < 5; ++part) {
    free_graph(st.part_graphs[part]);
    free_image(st.part_images[part]);
  }
  free_panels();
  free_graph(st.thumb_graph);
  free_image(st.thumb_image);
  free_graph(st.mark_graph);
  free_image(st.mark_image);
}

// The save screen uses the eighth entry of the text colours from S_TextColours, and the load
// screen uses the seventh.
uint32_t text_colour() { return static_cast<uint32_t>(SysVar[S_TextColours + (st.mode == 1 ? 7 : 6)]); }

void draw_panel_text(const std::string& text, int x, int y, int size, int panel) {
  // A nonzero size draws large text, passing size scaled by 1.3 alongside size itself (size 16
  // gives 20); size 0 draws small text, clipped to the panel width left after x.
  if (size != 0) {
    DrawLargeTextToSoftImage(text, x, y, static_cast<int>(size * 1.3), size, text_colour(), panel);
  } else {
    DrawSmallTextToSoftImage(text, x, y, layout(SlPanelWidth) - x, text_colour(), panel);
  }
}

void clear_thumbnail() {
  // The thumbnail is filled with zeros rather than freed, so it stays ready for the next slot, and
  // its graph is remade to show the cleared image.
  if (st.thumb_image < 0) return;
  fill_soft_image(st.thumb_image, 0, 0, 0, 0);
  remake_graph(st.thumb_image, st.thumb_graph);
}

// A page never lays out more panels than there are slots.
int slot_count_on_page() { return std::min(SlotsPerPage(), kSlotMax); }

void play_hover_sound(int before) {
  // The sound plays only when the pointer moves onto a new target, never when it leaves one or
  // stays on one.
  if (st.hovered != 0 && st.hovered != before) PlaySystemSE(4);
}

void leave_sub_mode() {
  st.sub_mode = 0;
  st.source_slot = 0;
}

// A copy of a save onto another slot: the target is written whole before it takes its name, so a
// copy that fails (a full disk, a read-only folder) leaves the target as it was; it is told as a
// failed save of the target, or of the source when that is what cannot be read.
void copy_slot_file(int from, int to) {
  // copy_file returning 0 means the copy was made and nothing is reported.
  if (copy_file(SlotFilePath(from), SlotFilePath(to)) == 0) return;
  // On failure the source is probed: if it can be opened, the target is blamed, otherwise the
  // source.
  const int source = file_open_read(SlotFilePath(from));
  if (source >= 0) file_close(source);
  ReportSlotWriteFailure(source >= 0 ? to : from);
}

// A move renames the save (onto a save: the two swap names); a move that cannot be made leaves
// both where they were and is told as a failed save of the target.
void move_slot_file(int from, int to) {
  const std::string src = SlotFilePath(from), dst = SlotFilePath(to);
  // Onto a save the names are swapped in three renames: target to swap.tmp, source to target,
  // swap.tmp to source.
  if (file_exists(dst)) {
    const std::string folder = SaveFolder.empty() ? std::string("save") : SaveFolder;
    const std::string tmp = folder + "\\" + kSwapName;
    // If the first rename fails, nothing has moved yet.
    if (rename_file(dst, tmp) != 0) {
      ReportSlotWriteFailure(to);
      return;
    }
    // The second rename failed, so the target's file is renamed from the swap name back to its own
    // name.
    if (rename_file(src, dst) != 0) {
      ReportSlotWriteFailure(to);
      rename_file(tmp, dst);
      return;
    }
    rename_file(tmp, src);
    // The two saves swapped names: the mark follows the save it was on.
    if (LatestSaveSlot == from) LatestSaveSlot = to;
    else if (LatestSaveSlot == to) LatestSaveSlot = from;
  } else {
    // Onto a free slot a single rename is enough, and only the source's mark needs to follow.
    if (rename_file(src, dst) != 0) {
      ReportSlotWriteFailure(to);
      return;
    }
    if (LatestSaveSlot == from) LatestSaveSlot = to;
  }
  // Reached only after a move that succeeded, so the stored value always matches the mark in
  // memory.
  WriteGameRegistryInt("LATEST_SAVE", LatestSaveSlot);
}

// A save into an empty or confirmed slot: the slot is marked only when the save was written.
void save_into(int slot) {
  // A failed save leaves the slot's state as it was, since the old file stays whole; SaveGame has
  // already reported it.
  if (SaveGame(slot) == 0) {
    read_slot(slot);
  }
  // The slot's index on the current page, e.g. slot 24 on page 2 with 10 slots per page gives 3. A
  // slot on another page is not drawn.
  const int i = slot - 1 - st.page * SlotsPerPage();
  if (i >= 0 && i < slot_count_on_page()) DrawSlotPanel(i);
}

// A swap left behind by an interrupted move: the temporary file goes back to the free slot name
// it came from when one is free, so no save is lost under a name no slot reads.
void recover_swap_file() {
  // An empty SaveFolder gives the same folder name that SlotFilePath uses, "save".
  const std::string folder = SaveFolder.empty() ? std::string("save") : SaveFolder;
  const std::string tmp = folder + "\\" + kSwapName;
  if (!file_exists(tmp)) return;
  // The name of the latest manual save is tried first, but only if that file is missing.
  for (int slot = kSlotMin; slot <= kSlotMax; ++slot) {
    if (!file_exists(SlotFilePath(slot)) && slot == LatestSaveSlot) {
      rename_file(tmp, SlotFilePath(slot));
      return;
    }
  }
  // Otherwise the lowest free slot takes the file; when every slot is taken, swap.tmp stays where
  // it is.
  for (int slot = kSlotMin; slot <= kSlotMax; ++slot) {
    if (!file_exists(SlotFilePath(slot))) {
      rename_file(tmp, SlotFilePath(slot));
      return;
    }
  }
}

}  // namespace

// Zero in the settings gives 10 pages, never more than 20, and never more than fit in the slots:
// when kSlotMax / SlotsPerPage() is 6, only 6 pages are shown. There is always at least 1.
int SaveScreenPageCount() {
  int pages = layout(SlPages) > 0 ? layout(SlPages) : 10;
  pages = std::min(pages, 20);
  pages = std::min(pages, std::max(1, kSlotMax / std::max(1, SlotsPerPage())));
  return pages;
}

int SlotOfPageIndex(int page, int i) {
  // 64-bit arithmetic so that a large page or index cannot overflow; e.g. page 2, index 3, 10 per
  // page gives slot 24. A result outside kSlotMin..kSlotMax gives 0.
  const int64_t slot = static_cast<int64_t>(page) * SlotsPerPage() + i + 1;
  return slot >= kSlotMin && slot <= kSlotMax ? static_cast<int>(slot) : 0;
}

// Breaks a slot comment into at most 10 lines: first at each "\N" mark found on a Shift-JIS
// character boundary, then by byte width w when w > 0.
std::vector<std::string> SplitSlotComment(const std::string& comment, int w) {
  std::vector<std::string> lines;
  std::string rest = comment;
  while (!rest.empty() && lines.size() < 10) {
    size_t mark = std::string::npos;
    for (size_t p = 0; p < rest.size(); p = sjis_next(rest, p)) {
      // The scan goes character by character, so the second byte of a double-byte character is
      // never taken for a backslash.
      if (rest[p] == '\\' && p + 1 < rest.size() && rest[p + 1] == 'N') {
        mark = p;
        break;
      }
    }
    if (mark != std::string::npos) {
      lines.push_back(rest.substr(0, mark));
      // The two bytes of the mark are dropped; a mark at the very end leaves rest empty and ends
      // the loop.
      rest = rest.substr(mark + 2);
      continue;
    }
    if (w > 0 && static_cast<int>(rest.size()) > w) {
      // Character boundaries walked from the line start: w bytes when a double-byte character
      // starts right at w, otherwise w - 1 bytes, never inside a character.
      size_t cut = 0, p = 0;
      bool double_at_w = false;
      while (p < rest.size()) {
        if (static_cast<int>(p) == w) {
          double_at_w = sjis_char_len(rest, p) == 2;
          break;
        }
        if (static_cast<int>(p) > w) break;
        p = sjis_next(rest, p);
      }
      // E.g. w = 10 with single-byte text gives 9 bytes; a double-byte character over bytes 9 and
      // 10 also gives a cut at 9, since its end at 11 is past the limit.
      const size_t limit = double_at_w ? static_cast<size_t>(w) : static_cast<size_t>(w - 1);
      // The largest character boundary not past the limit.
      for (size_t q = 0; q < rest.size();) {
        const size_t next = sjis_next(rest, q);
        if (next > limit) break;
        cut = next;
        q = next;
      }
      // A first character longer than the limit still makes a line, so the loop always moves on.
      if (cut == 0) cut = sjis_next(rest, 0);  // always one character
      lines.push_back(rest.substr(0, cut));
      rest = rest.substr(cut);
      continue;
    }
    lines.push_back(rest);
    rest.clear();
  }
  return lines;
}

int ShowSlotThumbnail(int slot) {
  // Slot 0 leaves the thumbnail as it was, so it keeps showing the last slot the pointer was over.
  if (slot == 0) return 0;
  if (slot < kSlotMin || slot > kSlotMax || st.thumb_image < 0) return 0;
  const std::string path = SlotFilePath(slot);
  // A missing or damaged slot clears the picture, so nothing from another slot is left showing.
  if (!file_exists(path) || st.damaged[slot]) {
    clear_thumbnail();
    return 0;
  }
  int w = 0, h = 0;
  get_soft_image_size(st.thumb_image, &w, &h);
  uint8_t* px = get_soft_image_pixels(st.thumb_image);
  const int pitch = get_soft_image_pitch(st.thumb_image);
  int f = file_open_read(path);
  if (f < 0 || px == nullptr) {
    if (f >= 0) file_close(f);
    clear_thumbnail();
    return 0;
  }
  // The pixels follow the header in rows of w four-byte pixels; the seek's third argument of 0 is
  // passed as it stands.
  bool whole = file_seek(f, kSlotHeaderSize, 0) == 0;
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  for (int y = 0; y < h && whole; ++y) {
    if (file_read(f, row.data(), static_cast<int64_t>(row.size())) != static_cast<int64_t>(row.size())) {
      whole = false;
      break;
    }
    std::memcpy(px + static_cast<size_t>(y) * pitch, row.data(), row.size());
    // The alpha byte of every pixel is forced to 255, so the saved alpha never makes the thumbnail
    // see-through.
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * pitch + x * 4 + 3] = 255;
  }
  file_close(f);
  if (!whole) {
    // A short file: no half-read picture is shown.
    clear_thumbnail();
    return 0;
  }
  remake_graph(st.thumb_image, st.thumb_graph);
  return 1;
}

void DrawSlotPanel(int i) {
  // Panels are missing when their size is zero or too large; then there is nothing to draw.
  if (i < 0 || i >= static_cast<int>(st.panel_images.size())) return;
  const int panel = st.panel_images[i];
  if (panel < 0) return;
  // The panel is cleared to transparent first, so an empty or out-of-range slot shows only its
  // frame.
  fill_soft_image(panel, 0, 0, 0, 0);
  const int slot = SlotOfPageIndex(st.page, i);
  if (slot != 0 && st.exists[slot]) {
    const int tx = layout(SlTextX), ty = layout(SlTextY);
    if (st.damaged[slot]) {
      draw_panel_text(utf8_to_sjis("このデータは壊れています"), tx, ty, layout(SlCommentFontSize), panel);
    } else {
      const std::string& line = st.slot_line[slot];
      // The slot line is split at fixed byte positions: the date is bytes 0..9, the time bytes
      // 11..18, and the comment from byte 20 on. A line of "(null)" draws nothing.
      if (!line.empty() && line != "(null)") {
        const int dsize = layout(SlDateFontSize);
        // A position of 0,0 in the settings means none is set: the date then goes at the text
        // origin plus 21, and the time plus 42.
        const bool date_at = layout(SlDateX) != 0 || layout(SlDateY) != 0;
        const bool time_at = layout(SlTimeX) != 0 || layout(SlTimeY) != 0;
        draw_panel_text(line.substr(0, 10), date_at ? layout(SlDateX) : tx, date_at ? layout(SlDateY) : ty + 21, dsize,
                        panel);
        if (line.size() > 11)
          draw_panel_text(line.substr(11, 8), time_at ? layout(SlTimeX) : tx, time_at ? layout(SlTimeY) : ty + 42,
                          dsize, panel);
        if (line.size() > 20) {
          const bool comment_at = layout(SlCommentX) != 0 || layout(SlCommentY) != 0;
          const int cx = comment_at ? layout(SlCommentX) : tx, cy = comment_at ? layout(SlCommentY) : ty;
          // A comment pitch of 0 or less counts as 21 pixels between lines.
          const int pitch = layout(SlCommentPitch) > 0 ? layout(SlCommentPitch) : 21;
          const std::vector<std::string> lines = SplitSlotComment(line.substr(20), layout(SlCommentWrap));
          for (size_t k = 0; k < lines.size(); ++k)
            draw_panel_text(lines[k], cx, cy + static_cast<int>(k) * pitch, layout(SlCommentFontSize), panel);
        }
        // With thumbnails on panels, the shared thumbnail image is loaded for this slot and copied
        // into the panel at SlThumbX, SlThumbY.
        if (layout(SlThumbsOnPanels) != 0 && ShowSlotThumbnail(slot) == 1)
          BlitSoftImage(panel, layout(SlThumbX), layout(SlThumbY), st.thumb_image);
      }
    }
  }
  // The graph is remade whatever was drawn, so a cleared panel also replaces its old graph.
  remake_graph(panel, st.panel_graphs[i]);
}

// Sets the page, rereads all slot files (not only this page's), then redraws every panel of the
// page.
void LoadSlotHeaders(int page) {
  st.page = page;
  read_all_slots();
  for (int i = 0; i < static_cast<int>(st.panel_images.size()); ++i) DrawSlotPanel(i);
}

void MakeSaveLoadGraphs() {
  // Remakes every graph from its image; images of -1 leave their graphs at -1.
  for (int part = 0; part < 5; ++part) remake_graph(st.part_images[part], st.part_graphs[part]);
  for (size_t i = 0; i < st.panel_images.size(); ++i) remake_graph(st.panel_images[i], st.panel_graphs[i]);
  remake_graph(st.thumb_image, st.thumb_graph);
  remake_graph(st.mark_image, st.mark_graph);
}

void OpenSaveLoadScreen(int save_mode, int no_transition) {
  // The screen is refused in save mode while saving is locked, while another system screen above 1
  // is up, or while a movie is playing.
  if ((save_mode == 1 && SysVar[S_SaveLockLevel] != 0) || SystemScreenId > 1 || JpegMovieState.fps != 0) return;
  PlaySystemSE(5);
  CaptureScreen();
  ShowAllGlyphsIfTyping();
  // The latest-save mark is read again from the registry each time the screen opens.
  LatestSaveSlot = ReadGameRegistryInt("LATEST_SAVE", 0);
  // The page from the registry seeds both remembered pages only while the save-mode page is still
  // 0.
  if (st.remembered_page[1] == 0) {
    const int page = ReadGameRegistryInt("LATEST_SAVE_PAGE", 0);
    st.remembered_page[0] = st.remembered_page[1] = page;
  }
  // A system screen id of 5 marks this screen as open; CloseSaveLoadScreen sets it back to 0.
  SystemScreenId = 5;
  if (no_transition == 0) StartTransition(2);
  SkipActive = 0;
  SysVar[S_ScriptSkipFlag] = 0;
  UpdateMenuItemStates(3);
  st.mode = save_mode == 1 ? 1 : 0;
  free_everything();
  load_parts(st.mode, true);
  // Sheets are loaded, then laid over the capture before any graph is made from them.
  put_capture_under_sheets();
  int tw = 0, th = 0;
  SlotThumbnailSize(layout(SlThumbWidth), layout(SlThumbHeight), &tw, &th);
  if (tw > 0 && th > 0) {
    st.thumb_image = make_soft_image_argb(tw, th);
    if (st.thumb_image >= 0) fill_soft_image(st.thumb_image, 0, 0, 0, 0);
  }
  if (ImageExists("sys_sv_latest")) st.mark_image = LoadImageByName("sys_sv_latest");
  const int pw = layout(SlPanelWidth), ph = layout(SlPanelHeight);
  const int count = slot_count_on_page();
  st.panel_images.assign(count, -1);
  st.panel_graphs.assign(count, -1);
  // Panel images are made only for a positive size within kMaxImagePixels; otherwise every panel
  // stays -1.
  if (pw > 0 && ph > 0 && static_cast<int64_t>(pw) * ph <= kMaxImagePixels) {
    for (int i = 0; i < count; ++i) {
      st.panel_images[i] = make_soft_image_argb(pw, ph);
      if (st.panel_images[i] >= 0) fill_soft_image(st.panel_images[i], 0, 0, 0, 0);
    }
  }
  // The swap file is recovered before the slots are read, so a save put back under a slot name is
  // counted.
  recover_swap_file();
  read_all_slots();
  // The registry keeps its value; only the mark is not shown for a missing file.
  if (LatestSaveSlot < kSlotMin || LatestSaveSlot > kSlotMax || !st.exists[LatestSaveSlot]) LatestSaveSlot = 0;
  // Load mode opens on the last page shown, save mode on the last page that takes manual saves; an
  // out-of-range page falls back to page 0.
  int page = st.remembered_page[st.mode];
  if (page < 0 || page >= SaveScreenPageCount()) page = 0;
  LoadSlotHeaders(page);
  MakeSaveLoadGraphs();
  leave_sub_mode();
  st.hovered = 0;
}

// Frees every image and graph, so a reopen loads everything again.
void CloseSaveLoadScreen() {
  PlaySystemSE(6);
  free_everything();
  SystemScreenId = 0;
  st.hovered = 0;
  leave_sub_mode();
  UpdateMenuItemStates(0);
}

int UpdateSaveLoadHover() {
  const int before = st.hovered;
  // Later checks overwrite earlier ones: a button wins over a tab, and a tab over a slot panel.
  st.hovered = 0;
  const int mx = MouseX, my = MouseY;
  const int pw = layout(SlPanelWidth), ph = layout(SlPanelHeight);
  bool slot_hit = false;
  for (int i = 0; i < slot_count_on_page(); ++i) {
    int x = 0, y = 0;
    slot_position(i, &x, &y);
    if (!(mx >= x && mx < x + pw && my >= y && my < y + ph)) continue;
    const int slot = SlotOfPageIndex(st.page, i);
    if (slot == 0) break;
    ShowSlotThumbnail(slot);
    // In load mode an empty slot cannot be hovered, except while picking the target of a copy or
    // move.
    if (st.mode == 0 && !st.exists[slot] && st.sub_mode != 4 && st.sub_mode != 5) break;
    st.hovered = 100 + i;
    slot_hit = true;
    break;
  }
  // With no slot under the pointer this call does nothing, so the last thumbnail stays.
  if (!slot_hit) ShowSlotThumbnail(0);
  for (int j = 0; j < SaveScreenPageCount(); ++j)
    if (tab_rect(j).holds(mx, my)) st.hovered = j + 1;
  for (int id = 21; id <= 28; ++id) {
    const Rect r = rect_at(button_layout_index(id));
    // The page buttons are skipped when the back button's first layout entry is 0 or less; copy,
    // move and the mode buttons are skipped when their own x1 is 0 or less.
    if (id >= 23 && id <= 24 && layout(SlPageBackRect) <= 0) continue;
    if (id >= 25 && r.x1 <= 0) continue;
    // The switch to save mode cannot be hovered while saving is locked, so it cannot be clicked
    // either.
    if (id == 27 && SysVar[S_SaveLockLevel] != 0) continue;
    if (r.holds(mx, my)) st.hovered = id;
  }
  play_hover_sound(before);
  return st.hovered;
}

int HandleSaveLoadClick(int buttons) {
  // A right click (bit 2) first cancels a pending delete, copy or move; only with none pending
  // does it close the screen.
  if (buttons & 2) {
    if (st.sub_mode != 0) {
      leave_sub_mode();
    } else {
      CloseSaveLoadScreen();
      StartTransition(1);
    }
    return 1;
  }
  if (!(buttons & 1)) return 1;
  const int id = st.hovered;
  const int pages = SaveScreenPageCount();
  if (id == 0) return 1;
  // Tab ids are pages + 1. Load mode remembers every page; save mode remembers only pages that
  // take manual saves.
  if (id >= 1 && id <= 20) {
    if (id - 1 >= pages) return 1;
    LoadSlotHeaders(id - 1);
    st.remembered_page[0] = id - 1;
    if (!rotation_page(id - 1)) st.remembered_page[1] = id - 1;
    return 1;
  }
  switch (id) {
    // Delete, copy and move only enter a sub-mode; the next slot click completes them.
    case 21: st.sub_mode = 1; st.source_slot = 0; return 1;
    case 25: st.sub_mode = 2; st.source_slot = 0; return 1;
    case 26: st.sub_mode = 3; st.source_slot = 0; return 1;
    case 22:
      CloseSaveLoadScreen();
      StartTransition(1);
      return 1;
    case 23:
      // Back and forward wrap: back from page 0 goes to the last page, forward from the last page
      // goes to page 0.
      LoadSlotHeaders(st.page <= 0 ? pages - 1 : st.page - 1);
      return 1;
    case 24:
      LoadSlotHeaders(st.page >= pages - 1 ? 0 : st.page + 1);
      return 1;
    case 27:
    case 28: {
      leave_sub_mode();
      const int mode = id == 27 ? 1 : 0;
      if (mode == st.mode) return 1;
      st.mode = mode;
      // Only the sheets and the highlight depend on the mode; the frames stay loaded.
      for (int part : {0, 1, 4}) {
        free_graph(st.part_graphs[part]);
        free_image(st.part_images[part]);
      }
      load_parts(mode, false);
      for (int part : {0, 1, 4}) remake_graph(st.part_images[part], st.part_graphs[part]);
      LoadSlotHeaders(st.page);
      return 1;
    }
    default: break;
  }
  if (id < 100) return 1;
  const int slot = SlotOfPageIndex(st.page, id - 100);
  if (slot == 0) return 1;
  const bool has_file = st.exists[slot] != 0;
  st.clicked_slot = slot;
  switch (st.sub_mode) {
    // Sub-mode 0: in save mode a rotation page refuses the save, an occupied slot asks first, and
    // a free slot is saved at once. In load mode only an occupied slot asks to load, and a free
    // one does nothing.
    case 0:
      if (st.mode == 1) {
        if (rotation_page(st.page)) OpenConfirmPanel(PanelMessages[PmCantSave], CpCantSave);
        else if (has_file) OpenConfirmPanel(PanelMessages[PmOverSave], CpOverwrite);
        else save_into(slot);
      } else if (has_file) {
        OpenConfirmPanel(PanelMessages[PmLoad], CpLoad);
      }
      break;
    case 1:
      if (has_file) OpenConfirmPanel(PanelMessages[PmDelete], CpDelete);
      break;
    case 2:
    // The first click of a copy or move picks its source; an empty slot cancels it. Sub-modes 2
    // and 3 become 4 and 5.
    case 3:
      if (has_file) {
        st.source_slot = slot;
        st.sub_mode += 2;
      } else {
        leave_sub_mode();
      }
      break;
    case 4:
      // Clicking the source again leaves the target choice open.
      if (slot == st.source_slot) break;
      if (has_file) {
        OpenConfirmPanel(PanelMessages[PmOverCopy], CpOverCopy);
      } else {
        copy_slot_file(st.source_slot, slot);
        LoadSlotHeaders(st.page);
        leave_sub_mode();
      }
      break;
    case 5:
      if (slot == st.source_slot) break;
      // A move needs no confirmation, even onto a save, since the two saves only swap slots.
      move_slot_file(st.source_slot, slot);
      leave_sub_mode();
      LoadSlotHeaders(st.page);
      break;
    default: break;
  }
  return 1;
}

void SaveLoadConfirmed() {
  // The slot comes from the click that opened the panel, and ConfirmKind says which question was
  // answered.
  const int slot = st.clicked_slot;
  if (slot >= kSlotMin && slot <= kSlotMax) {
    switch (ConfirmKind) {
      case CpOverwrite:
        save_into(slot);
        break;
      case CpDelete:
        // A file that cannot be deleted (a read-only folder) stays on its slot, and is told.
        if (delete_file(SlotFilePath(slot)) != 0 && file_exists(SlotFilePath(slot))) ReportSlotDeleteFailure(slot);
        read_slot(slot);
        {
          const int i = slot - 1 - st.page * SlotsPerPage();
          if (i >= 0 && i < slot_count_on_page()) DrawSlotPanel(i);
        }
        // The latest-save mark and its stored value are dropped only when the file is really gone.
        if (slot == LatestSaveSlot && !st.exists[slot]) {
          LatestSaveSlot = 0;
          WriteGameRegistryInt("LATEST_SAVE", 0);
        }
        break;
      case CpLoad:
        LoadGame(slot);
        break;
      case CpOverCopy:
        // The source is checked again, since it may have changed while the panel was open.
        if (st.source_slot >= kSlotMin && st.source_slot != slot && file_exists(SlotFilePath(st.source_slot))) {
          // The copy overwrites the target in place: a failed copy leaves the old target whole.
          copy_slot_file(st.source_slot, slot);
        }
        // The headers are reread only while this screen is still open.
        if (SystemScreenId == 5) LoadSlotHeaders(st.page);
        break;
      default: break;
    }
  }
  st.sub_mode = 0;
  // The source is kept for the other kinds; after an overwrite-copy it is cleared along with the
  // sub-mode.
  if (ConfirmKind == CpOverCopy) st.source_slot = 0;
}

void DrawSaveLoadScreen() {
  const int ox = ScreenOffsetX, oy = ScreenOffsetY;
  set_blend_mode(1, 255);
  const int sheet2 = st.part_graphs[1];
  // Each piece is taken from the same coordinates in a sheet that it is drawn to on screen, so a
  // sheet must match the screen layout.
  auto cut = [&](int graph, const Rect& r) {
    if (graph >= 0 && r.w() > 0 && r.h() > 0) draw_graph_part(ox + r.x1, oy + r.y1, r.x1, r.y1, r.w(), r.h(), graph, 1);
  };
  if (st.part_graphs[0] >= 0) draw_graph(ox, oy, st.part_graphs[0], 0);
  // The current page's tab is shown from sheet 2 over sheet 1.
  cut(sheet2, tab_rect(st.page));
  for (int i = 0; i < static_cast<int>(st.panel_graphs.size()); ++i) {
    const int slot = SlotOfPageIndex(st.page, i);
    if (slot == 0) break;
    int x = 0, y = 0;
    slot_position(i, &x, &y);
    // The hovered slot gets the hovered frame.
    const int frame = st.hovered == 100 + i ? st.part_graphs[3] : st.part_graphs[2];
    if (frame >= 0) draw_graph(ox + x, oy + y, frame, 1);
    if (st.exists[slot] && st.panel_graphs[i] >= 0) draw_graph(ox + x, oy + y, st.panel_graphs[i], 1);
    if (st.mark_graph >= 0 && slot == LatestSaveSlot)
      draw_graph(ox + x + layout(SlLatestMarkX), oy + y + layout(SlLatestMarkY), st.mark_graph, 1);
  }
  int highlight = st.part_graphs[4];
  // Without a highlight sheet, sheet 2 stands in, drawn with 200 in place of 255.
  if (highlight < 0) {
    highlight = sheet2;
    set_blend_mode(1, 200);
  }
  if (st.hovered >= 21 && st.hovered <= 28) cut(highlight, rect_at(button_layout_index(st.hovered)));
  set_blend_mode(1, 255);
  // Outside sub-modes, the button of the current mode is shown from sheet 2.
  if (st.sub_mode == 0 && layout(SlToSaveRect) > 0) cut(sheet2, rect_at(st.mode == 1 ? SlToSaveRect : SlToLoadRect));
  if (layout(SlThumbsOnPanels) == 0 && st.thumb_graph >= 0)
    draw_graph(ox + layout(SlThumbX), oy + layout(SlThumbY), st.thumb_graph, 0);
  if (st.part_graphs[4] < 0) set_blend_mode(1, 150);
  if (st.hovered >= 1 && st.hovered <= 20 && st.hovered - 1 != st.page) cut(highlight, tab_rect(st.hovered - 1));
  set_blend_mode(1, 255);
  // Bit 3 of the frame counter switches every 8 frames, so the blinking pieces are on for 8 frames
  // and off for 8.
  const bool blink_on = (FrameCounter & 8) != 0;
  switch (st.sub_mode) {
    case 1: {
      // A delete rectangle set in the engine config is shown steadily; without one, the delete
      // button blinks.
      const int32_t* r = EngineConfig.SaveDeleteRect;
      if (r[0] != 0) cut(sheet2, {r[0], r[1], r[2], r[3]});
      else if (blink_on) cut(sheet2, rect_at(SlDeleteRect));
      break;
    }
    // Picking a source shows the copy or move button steadily; picking a target makes it blink.
    case 2: cut(sheet2, rect_at(SlCopyRect)); break;
    case 3: cut(sheet2, rect_at(SlMoveRect)); break;
    case 4: if (blink_on) cut(sheet2, rect_at(SlCopyRect)); break;
    case 5: if (blink_on) cut(sheet2, rect_at(SlMoveRect)); break;
    default: break;
  }
}

void ResetSaveLoadScreen() {
  free_everything();
  // The record is reset only after its handles are freed, so no image or graph is left behind.
  st = SaveScreenStateRecord();
}
