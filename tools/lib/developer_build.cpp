#include "developer_build.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/arg_fields.h"
#include "core/debug_log.h"
#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_loader.h"
#include "graphics/soft_image_ops.h"
#include "graphics/sprite_definitions.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_context.h"
#include "script/script_state.h"
#include "tool_common.h"

namespace vtool {

namespace {

constexpr int kLayerLines = 5;  // the base picture and four layers

bool is_definition_name(const std::string& line) { return !line.empty() && line[0] == '#'; }

// A screen-sized image filled with one colour, or -1.
int make_screen_image(int r, int g, int b, int a) {
  const int img = make_soft_image_argb(EngineConfig.ScreenWidth, EngineConfig.ScreenHeight);
  if (img >= 0) fill_soft_image(img, r, g, b, a);
  return img;
}

// Picture name and position of a layer line: "name,x,y", or a name alone at (0, 0).
void parse_layer_line(const std::string& line, std::string& name, int& x, int& y) {
  x = y = 0;
  if (sjis_find(line, ',', 0) == std::string::npos) {
    name = line;
    return;
  }
  name = GetParam(line, 0);
  x = GetParamInt(line, 1);
  y = GetParamInt(line, 2);
}

// The pictures the engine said it cannot read (damaged, or in a damaged archive): a composite
// that needs one is said as left out for it, not for a picture that is not found.
std::vector<std::string> UnreadablePictures;
// What the engine said of the game's files since OpenGameForDeveloperBuild, in its words.
std::vector<std::string> GameFileProblems;

void say_game_file_problem(const std::string& sjis_line) {
  std::fprintf(stderr, "varo-tool: %s\n", sjis_to_utf8(sjis_line).c_str());
}

// The engine's error echo: its errors begin with "error: ". A picture it did not find is named by
// the command with the composite it belongs to, not here.
void collect_game_file_problem(const std::string& sjis_line) {
  if (sjis_line.rfind("not found: ", 0) == 0) return;
  const std::string line = sjis_line.rfind("error: ", 0) == 0 ? sjis_line.substr(7) : sjis_line;
  GameFileProblems.push_back(line);
  say_game_file_problem(line);
}

// Loads a picture through the cache (which owns it). -1 when it does not load.
int load_picture(const std::string& name, int* w, int* h, const std::string& owner,
                 std::vector<std::string>* missing) {
  if (name.empty()) return -1;
  const size_t said = GameFileProblems.size();
  SetErrorEcho(collect_game_file_problem);
  const int img = LoadImageCached(name, w, h);
  SetErrorEcho(nullptr);
  if (img < 0 && GameFileProblems.size() > said) UnreadablePictures.push_back(sjis_upper(name));
  if (img < 0 && missing) missing->push_back(owner.empty() ? name : owner + ": " + name);
  return img;
}

// How a part that did not load is said ("#HEYA: BG_HEYA", or a picture name alone): "picture not
// found: #HEYA: BG_HEYA", or "#HEYA: BG_HEYA cannot be read" for one the engine said it cannot read.
std::string missing_part_words(const std::string& part) {
  const size_t colon = part.rfind(": ");
  const std::string picture = sjis_upper(colon == std::string::npos ? part : part.substr(colon + 2));
  const bool unreadable =
      std::find(UnreadablePictures.begin(), UnreadablePictures.end(), picture) != UnreadablePictures.end();
  return unreadable ? sjis_to_utf8(part) + " cannot be read" : "picture not found: " + sjis_to_utf8(part);
}

std::string display_path(const std::string& engine_path) {
  std::string s = sjis_to_utf8(engine_path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

bool make_export_folder(std::string& error) {
  if (folder_exists("BMP") || create_folder("BMP") == 0) return true;
  error = with_file_error_reason("cannot make the folder BMP");
  return false;
}

// The files of the game folder, for the check that no bitmap is written over one of them: those
// the engine reads or writes (its archives, the files of the plain folders of its kit-format
// archives, the settings file, the glyph file, the saves, the logs) and every other "*.vro" there.
// Listed once, when the game is opened.
std::vector<ToolInput> GameFiles;

std::vector<ToolInput> list_game_files() {
  std::vector<ToolInput> files = ListGameFiles(".");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || !sjis_equal_nocase(std::string_view(name).substr(name.size() - 4), ".vro")) continue;
    if (std::none_of(files.begin(), files.end(), [&](const ToolInput& f) { return f.path == name; }))
      files.push_back({name, "an archive of the game"});
  }
  return files;
}

// Saves the image to the export file of a definition line; false with the reason.
bool save_export(const std::string& line, int image, ExportResult& result) {
  const std::string path = ExportPathFor(line);
  if (path.empty()) {
    result.error = "the name " + sjis_to_utf8(line) + " does not make a file name in BMP";
    return false;
  }
  std::string os;
  if (resolve_path(path, os)) {
    if (const std::string same = SameFileAs(os, GameFiles, "the output"); !same.empty()) {
      result.error = same + ": not written";
      return false;
    }
  }
  if (SaveSoftImageAsBmp(path, image) != 0) {
    result.error = cannot_write(display_path(path));
    return false;
  }
  result.written.push_back(path);
  return true;
}

// Saves a composite unless a part of it did not load (named in missing from missing_from on):
// without it the bitmap would not be the composite. False only when the file cannot be written.
bool save_composite(const std::string& line, int image, size_t missing_from, ExportResult& result) {
  if (result.missing.size() > missing_from) return true;
  return save_export(line, image, result);
}

// The missing parts, each named once (a composite may name one picture on two lines).
std::vector<std::string> named_once(const std::vector<std::string>& missing) {
  std::vector<std::string> once;
  for (const std::string& m : missing)
    if (std::find(once.begin(), once.end(), m) == once.end()) once.push_back(m);
  return once;
}

void print_result(const ExportResult& r) {
  for (const auto& m : named_once(r.missing))
    std::fprintf(stderr, "varo-tool: %s\n", missing_part_words(m).c_str());
  for (const auto& p : r.written) std::printf("%s\n", display_path(p).c_str());
  if (!r.error.empty()) std::fprintf(stderr, "varo-tool: %s\n", r.error.c_str());
}

}  // namespace

bool OpenGameForDeveloperBuild(std::string& error) {
  std::string bytes;
  if (read_whole_file("_CONFIG.VRO", bytes, PATH_ENGINE, 1 << 20) != 0) {
    error = "no _CONFIG.VRO here: run in the game folder";
    return false;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  DecodeConfigFile(data, bytes.size());
  GameFiles = list_game_files();
  // What the engine would say of the game's files as it reads them (the settings file, archives
  // cut short or damaged, definition files and pictures that cannot be read) is said in its words,
  // here and as pictures load, and the run then ends with 1 whatever it writes.
  GameFileProblems = DescribeConfigFileProblems(data, bytes.size(), static_cast<int64_t>(bytes.size()));
  for (const std::string& line : GameFileProblems) say_game_file_problem(line);
  SetErrorEcho(collect_game_file_problem);
  // The kit-format archives (PNG pictures) carry the engine's archive extension.
  set_archive_extension("VRO");
  const int tables = LoadArchiveTables();
  SpriteDefinitions.clear();
  BgDefinitions.clear();
  std::vector<std::string> lines;
  if (tables == 0) {
    if (ReadDefinitionFile("_sprset", lines) == 0) ExpandSpriteDefinitions(lines, 0);
    lines.clear();
    if (ReadDefinitionFile("_bgset", lines) == 0) ExpandSpriteDefinitions(lines, 1);
  }
  SetErrorEcho(nullptr);
  if (tables != 0) {
    const ArchiveSlot& scripts = ScriptArchiveTable[0];
    error = scripts.table_refused ? sjis_to_utf8(DescribeArchiveDamage(scripts.path, scripts.damage))
                                  : "no usable vr_scr.vro here: run in the game folder";
    return false;
  }
  LoadImageCached("");
  return true;
}

int ComposeGraphicDefinition(const std::string& name, std::vector<std::string>* missing) {
  const std::string up = sjis_upper(name);
  int found = -1;
  if (is_definition_name(up)) {
    found = string_list_index_of(BgDefinitions, up);
    if (found < 0) {
      ReportScriptError(1, "GRA:" + up + utf8_to_sjis(" がない"));
      return -1;
    }
  }
  const int image = make_screen_image(0, 0, 0, 0);
  if (image < 0) return -1;
  if (!is_definition_name(up)) {
    BlendSoftImage(image, 0, 0, load_picture(up, nullptr, nullptr, "", missing));
    return image;
  }
  for (int i = 1; i <= kLayerLines; ++i) {
    const size_t at = static_cast<size_t>(found + i);
    if (at >= BgDefinitions.size() || is_definition_name(BgDefinitions[at])) break;
    const std::string& line = BgDefinitions[at];
    if (line.empty()) continue;
    std::string picture = line;
    int x = 0, y = 0;
    if (i > 1) parse_layer_line(line, picture, x, y);
    BlendSoftImage(image, x, y, load_picture(picture, nullptr, nullptr, up, missing));
  }
  return image;
}

std::string ExportPathFor(const std::string& line) {
  for (size_t i = 0; i < line.size(); i = sjis_next(line, i))
    if (sjis_char_len(line, i) == 1 && (line[i] == '\\' || line[i] == '/')) return "";
  const std::string path = "BMP\\" + line + ".BMP";
  return is_confined_path(path) ? path : "";
}

ExportResult ExportBackgroundBitmaps() {
  ExportResult result;
  if (BgDefinitions.empty()) {
    result.error = "no background definitions (_bgset)";
    return result;
  }
  if (!make_export_folder(result.error)) return result;
  const StringList lines = BgDefinitions;
  for (const std::string& line : lines) {
    if (line == "#END") break;
    if (!is_definition_name(line)) continue;  // the layers of the composite above
    const size_t missing_from = result.missing.size();
    const int image = ComposeGraphicDefinition(line, &result.missing);
    if (image < 0) {
      result.error = "cannot compose " + sjis_to_utf8(line);
      return result;
    }
    const bool saved = save_composite(line, image, missing_from, result);
    delete_soft_image(image);
    if (!saved) return result;
  }
  return result;
}

ExportResult ExportSpriteBitmaps() {
  ExportResult result;
  if (SpriteDefinitions.empty()) {
    result.error = "no sprite definitions (_sprset)";
    return result;
  }
  if (!make_export_folder(result.error)) return result;
  const int image = make_screen_image(255, 255, 255, 0);
  if (image < 0) {
    result.error = "the screen size is too large";
    return result;
  }
  const StringList lines = SpriteDefinitions;
  std::string current = lines[0];
  int layers = 0, ox = 0, oy = 0;
  size_t missing_from = 0;  // the first missing part of the composite being drawn
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (is_definition_name(line)) {
      // A "#" line 0 has nothing drawn before it: its own composite is saved at the next "#" line.
      if (i > 0 && !save_composite(current, image, missing_from, result)) break;
      current = line;
      layers = 0;
      missing_from = result.missing.size();
      fill_soft_image(image, 255, 255, 255, 0);
      continue;
    }
    std::string picture;
    int x = 0, y = 0, w = 0, h = 0;
    parse_layer_line(line, picture, x, y);
    const int source = load_picture(picture, &w, &h, current, &result.missing);
    if (layers == 0) {
      // The first picture stands bottom-centred on the screen.
      ox = EngineConfig.ScreenWidth / 2 - w / 2;
      oy = EngineConfig.ScreenHeight - h;
    }
    BlendSoftImage(image, x + ox, y + oy, source);
    ++layers;
  }
  if (result.error.empty()) save_composite(current, image, missing_from, result);
  delete_soft_image(image);
  return result;
}

int RunComposeCommand(int argc, char** argv) {
  std::string name, out;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (!a.empty() && a[0] != '-' && name.empty()) {
      name = a;
    } else {
      std::fprintf(stderr, "varo-tool compose: unexpected argument '%s'\n", a.c_str());
      return 2;
    }
  }
  if (name.empty()) {
    std::fprintf(stderr, "usage: varo-tool %s\n", kComposeUsage);
    return 2;
  }
  std::string error;
  if (!OpenGameForDeveloperBuild(error)) {
    std::fprintf(stderr, "varo-tool compose: %s\n", error.c_str());
    return 1;
  }
  ExportResult result;
  const std::string sjis_name = sjis_upper(utf8_to_sjis(name));
  const int image = ComposeGraphicDefinition(sjis_name, &result.missing);
  if (image < 0) {
    std::fprintf(stderr, "varo-tool compose: %s is not defined in _bgset\n", name.c_str());
    return 1;
  }
  // A single picture that is not there leaves nothing to draw, a composite with a part missing is
  // not the composite: no file is written for either.
  if (!result.missing.empty()) {
    delete_soft_image(image);
    for (const std::string& m : named_once(result.missing))
      std::fprintf(stderr, "varo-tool compose: %s\n",
                   is_definition_name(sjis_name) ? missing_part_words(m).c_str()
                   : UnreadablePictures.empty()  ? ("picture not found: " + name).c_str()
                                                 : (name + " cannot be read").c_str());
    return 1;
  }
  if (!out.empty() && RefuseOutputAmongInputs("varo-tool compose", out, GameFiles)) {
    delete_soft_image(image);
    return 1;
  }
  if (out.empty()) {
    if (make_export_folder(result.error)) save_export(sjis_name, image, result);
  } else if (save_soft_image_as_bmp(out, image) == 0) {
    std::printf("%s\n", out.c_str());
  } else {
    result.error = cannot_write(out);
  }
  delete_soft_image(image);
  print_result(result);
  return result.error.empty() && GameFileProblems.empty() ? 0 : 1;
}

namespace {

int run_export(int argc, const char* tool, const char* usage, ExportResult (*run)()) {
  if (argc != 0) {
    std::fprintf(stderr, "usage: varo-tool %s\n", usage);
    return 2;
  }
  std::string error;
  if (!OpenGameForDeveloperBuild(error)) {
    std::fprintf(stderr, "varo-tool %s: %s\n", tool, error.c_str());
    return 1;
  }
  const ExportResult result = run();
  print_result(result);
  // A composite left out for a missing part fails the export, and so does a damaged file of the
  // game; the others are written.
  return result.error.empty() && result.missing.empty() && GameFileProblems.empty() ? 0 : 1;
}

}  // namespace

int RunExportBackgroundsCommand(int argc, char** argv) {
  (void)argv;
  return run_export(argc, "export-bg", kExportBackgroundsUsage, ExportBackgroundBitmaps);
}

int RunExportSpritesCommand(int argc, char** argv) {
  (void)argv;
  return run_export(argc, "export-sprites", kExportSpritesUsage, ExportSpriteBitmaps);
}

}  // namespace vtool
