#pragma once
// The save/load screen (SystemScreenId 5): the 200 slot files in pages of SlotsPerPage panels,
// each with its date, time, comment and thumbnail; saving into a slot, loading one, deleting,
// copying and moving slot files, and switching between save and load mode. Questions go through
// the confirmation panel, whose "yes" comes back in SaveLoadConfirmed.
#include <cstdint>
#include <string>
#include <vector>

#include "core/save_format.h"

struct SaveScreenStateRecord {
  int32_t mode = 0;  // 1 save, 0 load
  int32_t page = 0;  // 0-based
  int32_t hovered = 0;
  int32_t remembered_page[2] = {0, 0};  // [0] load mode, [1] save mode
  // 0 none, 1 delete, 2 copy: choose the source, 3 move: choose the source, 4 copy: choose the
  // target, 5 move: choose the target.
  int32_t sub_mode = 0;
  int32_t source_slot = 0;
  int32_t clicked_slot = 0;  // the slot a confirmation panel asks about
  int32_t exists[kSlotMax + 1] = {};
  int32_t damaged[kSlotMax + 1] = {};  // the file does not have the size of a slot file
  std::string slot_line[kSlotMax + 1];
  int part_images[5] = {-1, -1, -1, -1, -1};
  int part_graphs[5] = {-1, -1, -1, -1, -1};
  std::vector<int> panel_images, panel_graphs;
  int thumb_image = -1, thumb_graph = -1;
  int mark_image = -1, mark_graph = -1;
};
extern SaveScreenStateRecord SaveScreenState;

// Opens the screen in save (1) or load (0) mode; no_transition 1 opens it without the fade.
void OpenSaveLoadScreen(int save_mode, int no_transition);
void CloseSaveLoadScreen();
int UpdateSaveLoadHover();
// buttons: 1 left, 2 right.
int HandleSaveLoadClick(int buttons);
void DrawSaveLoadScreen();
void MakeSaveLoadGraphs();
// The "yes" of the confirmation panel for kinds 4 (overwrite), 5 (delete), 7 (load), 9 (copy over).
void SaveLoadConfirmed();
void LoadSlotHeaders(int page);
void DrawSlotPanel(int i);
int ShowSlotThumbnail(int slot);

// Pages of the screen: the settings' count (0 counts as 10), at most 20 and never more than fit
// the 200 slots.
int SaveScreenPageCount();
// The slot number of the i-th slot of a page (1-based), 0 when it would pass slot 200.
int SlotOfPageIndex(int page, int i);
// The comment lines of a slot line's comment: cut at each "\N" and, with a wrap width w > 0, at
// w bytes (w - 1 when a double-byte character would be split); at most 10 lines.
std::vector<std::string> SplitSlotComment(const std::string& comment, int w);

void ResetSaveLoadScreen();
