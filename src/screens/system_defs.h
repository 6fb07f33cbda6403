#pragma once
// The system definition files: "_sys_mes" (texts of the confirmation panels and notices) and
// "_system" (configuration-screen rows, text and auto speeds, voice filters, the slot volume
// panel, sound tests, picture characters, quick-button and backlog options). Both are read once
// at boot. The fields they fill live in EngineConfig and ConfigButtonTable (core/engine_config.h).
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/glyph_atlas.h"

// Indices of PanelMessages, in the order of their keys.
enum PanelMessageIndex {
  PmSaved = 0,       // "CONFIRM_SAVED"
  PmExit,            // "CONFIRM_EXIT"
  PmKaiso,           // "CONFIRM_KAISO" (end the scene replay)
  PmTitle,           // "CONFIRM_TITLE"
  PmLoad,            // "CONFIRM_LOAD"
  PmDelete,          // "CONFIRM_DELETE"
  PmOverCopy,        // "CONFIRM_OVERCOPY"
  PmOverSave,        // "CONFIRM_OVERSAVE"
  PmChangeName,      // "CONFIRM_CHANGE_NAME"
  PmCantSave,        // "CONFIRM_CANTSAVE"
  PmQuickLoad,       // "CONFIRM_QL"
  PmQuickSave,       // "CONFIRM_QS"
  PmCount
};
extern std::string PanelMessages[PmCount];

// "CONFIRM_GRA": where a panel picture (a panel text ">NAME") is placed.
struct PanelPicturePlacementRecord {
  int32_t x = 0, y = 0, centre = 0;
};
extern PanelPicturePlacementRecord PanelPicturePlacement;

// The picture characters of "GAIJI" fill GaijiChars and GaijiImages (graphics/glyph_atlas.h).

// The panel text of a short key ("EXIT", "CHANGE_NAME", "QS"): the message of "CONFIRM_" + key;
// an empty text for an unknown key.
std::string GetPanelMessage(const std::string& key);

// The twelve panel texts back to their defaults.
void SetDefaultPanelMessages();
// Reads the lines of a "_sys_mes" file (used as they are: keys must match exactly).
void ParseSystemMessages(const std::vector<std::string>& lines);
// Reads the lines of a "_system" file (each upper-cased first) and, with slot_mode, builds the
// volume-panel rows. Counts, rows and slots outside their tables are left out; positions and
// sizes are kept within +-kDefinitionCoordLimit (core/arg_fields.h).
// load_gaiji 0 leaves the picture characters' images unloaded (-1).
void ParseSystemDefinitions(const std::vector<std::string>& lines, bool have_file, int slot_mode,
                            int load_gaiji = 1);

// Boot: both files from the script archives (a missing file keeps the defaults).
void LoadSystemDefinitions();
// Frees the gaiji images and returns every value of this unit to the state at program start.
void ResetSystemDefinitions();
