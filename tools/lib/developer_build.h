#pragma once
// The developer build's picture side: a screen-sized picture of one background composite of
// "_bgset" (or of a single picture), and the exports of every background and sprite composite as
// 32-bit BMP files "BMP\<definition line>.BMP" in the game folder. The game folder is the current
// folder: its settings file gives the screen size, its archives the pictures and definitions.
#include <string>
#include <vector>

namespace vtool {

// Reads "_CONFIG.VRO" (the screen size), opens the archives and expands "_sprset" and "_bgset"
// into SpriteDefinitions and BgDefinitions, as the engine does at start. From then on, what the
// engine says of the game's files as it reads them (a settings file of another size or with a
// value out of range, an archive cut short or damaged, a definition file or a picture that cannot
// be read; not a picture it does not find) is printed in its words on standard error, and the
// commands below end with 1 when anything was. False with a message when the settings file is
// missing or "vr_scr.vro" missing or damaged.
bool OpenGameForDeveloperBuild(std::string& error);

// A new soft image of the game's screen size holding the composite: transparent black, then a
// name without "#" is that picture at (0, 0); a "#NAME" of BgDefinitions is its base picture at
// (0, 0) and up to four layers "name" or "name,x,y", read from the five lines after the name
// (an empty line counts among them; a "#" line or the end of the list stops earlier). -1 for a
// "#NAME" that BgDefinitions lacks. Names of pictures that did not load are added to missing.
int ComposeGraphicDefinition(const std::string& name, std::vector<std::string>* missing = nullptr);

struct ExportResult {
  std::vector<std::string> written;  // engine paths of the files written, in order
  std::vector<std::string> missing;  // "#NAME: PICTURE" for every picture that did not load
  std::string error;                 // why the export stopped, empty when it ran to the end
};
// The engine path of the export of a definition line: "BMP\" + line + ".BMP". Empty when the
// line would not make a plain file name in that folder (a separator, "..", a drive).
std::string ExportPathFor(const std::string& line);
// Every "#" composite of BgDefinitions up to the line "#END", composed and saved. The folder
// "BMP" is made when missing. A composite with a part that did not load is not saved (the part is
// in missing), nor a file that is the settings file or an archive of the game (an error). The
// export stops at the first file that cannot be written; an empty BgDefinitions (no "_bgset") is
// an error, as an empty SpriteDefinitions is for the sprites.
ExportResult ExportBackgroundBitmaps();
// Every composite of SpriteDefinitions: the first picture after a "#" line stands bottom-centred
// on the screen and fixes the origin of the layers after it. Saves each composite once, at the "#"
// line after it and at the end (there is no "#END" stop); line 0 names the first file. A
// composite with a part that did not load is not saved, as for the backgrounds.
ExportResult ExportSpriteBitmaps();

// varo-tool compose (one composite or picture; nothing is written for a "#NAME" that _bgset lacks,
// a composite with a part that does not load or a picture NAME the game does not hold), export-bg
// and export-sprites (status 1 when a composite was left out), with the usage texts varo-tool
// lists.
inline constexpr const char* kComposeUsage = "compose NAME [-o FILE.BMP]      (in the game folder)";
inline constexpr const char* kExportBackgroundsUsage = "export-bg        (in the game folder: BMP/#NAME.BMP)";
inline constexpr const char* kExportSpritesUsage = "export-sprites   (in the game folder: BMP/#NAME.BMP)";
int RunComposeCommand(int argc, char** argv);
int RunExportBackgroundsCommand(int argc, char** argv);
int RunExportSpritesCommand(int argc, char** argv);

}  // namespace vtool
