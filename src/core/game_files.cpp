#include "core/game_files.h"

#include "core/debug_log.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

// Two names alike without regard to ASCII letter case (the bytes of other characters as they are).
bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A file name of the game folder and what it is: a file the engine reads or writes, or a
// kit-format archive's plain folder whose files it reads, or the save folder.
enum class Place { File, KitFolder, SaveFolder };
struct GameName {
  std::string name;  // UTF-8
  std::string role;
  Place place;
  bool written = false;  // a file the engine writes there, whether it is there yet or not
};

const char kArchiveRole[] = "an archive of the game";

std::vector<GameName> game_names() {
  std::vector<GameName> names;
  auto numbered = [&](const char* stem, int last, bool kit) {
    for (int n = 1; n <= last; ++n) {
      const std::string name = std::string(stem) + (n == 1 ? "" : std::to_string(n));
      names.push_back({name + ".vro", kArchiveRole, Place::File});
      if (kit) names.push_back({name, "a file of the game's " + name + " folder", Place::KitFolder});
    }
  };
  numbered("vr_scr", 3, false);
  numbered("vr_gra", 10, false);
  numbered("vr_bgm", 1, false);
  numbered("vr_cv", 10, true);
  numbered("vr_se", 3, true);
  numbered("vr_pg", 10, true);
  numbered("vr_jpg", 1, true);
  numbered("vr_ogm", 1, true);
  numbered("vr_anim", 1, true);
  names.push_back({"_CONFIG.VRO", "the game's settings file", Place::File});
  names.push_back({"_FONTSET.VRO", "the game's glyph file", Place::File, true});
  names.push_back({sjis_to_utf8(StartupLogFileName()), "the engine's start-up log", Place::File, true});
  names.push_back({sjis_to_utf8(SequenceLogFileName()), "the engine's sequence log", Place::File, true});
  names.push_back({sjis_to_utf8(ErrorLogFileName()), "the engine's error log", Place::File, true});
  names.push_back({"メッセージ.txt", "the game's message file", Place::File});
  names.push_back({"PANIC.BMP", "a picture of the game", Place::File});
  names.push_back({"save", "a file of the game's save folder", Place::SaveFolder});
  return names;
}

// The files under a folder (its sub-folders' too, a few levels deep: a link may lead back up).
void add_files_under(const std::string& folder, const std::string& role, int depth, std::vector<RoleFile>& out) {
  if (depth > 8) return;
  for (const std::string& name : list_os_folder(folder)) {
    const std::string path = join(folder, name);
    const int kind = os_path_kind(path);
    if (kind == 1) out.push_back({path, role});
    else if (kind == 2) add_files_under(path, role, depth + 1, out);
  }
}

// The entry of folder named name without regard to letter case ("" when there is none).
std::string entry_named(const std::string& folder, const std::string& name) {
  for (const std::string& entry : list_os_folder(folder))
    if (same_name(entry, name)) return entry;
  return std::string();
}

}  // namespace

std::string SameFileAs(const std::string& output, const std::vector<RoleFile>& files, const std::string& output_role) {
  if (os_path_kind(output) == 0) return std::string();
  for (const RoleFile& f : files) {
    if (!same_os_file(f.path, output)) continue;
    if (f.path == output) return output + " is both " + f.role + " and " + output_role;
    return output + ", " + output_role + ", is the same file as " + f.path + ", " + f.role;
  }
  return std::string();
}

std::vector<RoleFile> ListGameFiles(const std::string& folder) {
  std::vector<RoleFile> files;
  const std::vector<GameName> names = game_names();
  for (const std::string& entry : list_os_folder(folder)) {
    const std::string path = join(folder, entry);
    for (const GameName& g : names) {
      if (!same_name(entry, g.name)) continue;
      const int kind = os_path_kind(path);
      if (g.place == Place::File && kind == 1) files.push_back({path, g.role});
      else if (g.place != Place::File && kind == 2) add_files_under(path, g.role, 0, files);
    }
  }
  return files;
}

std::string WhereTheEngineWrites(const std::string& output, const std::string& folder,
                                 const std::string& output_role) {
  const std::string place = os_write_place(output);
  const std::string game = os_write_place(folder.empty() ? std::string(".") : folder);
  // The save folder, where it is (a link may lead elsewhere), or where the engine will make it.
  const std::string save_entry = entry_named(folder.empty() ? "." : folder, "save");
  const std::string save = save_entry.empty() ? join(game, "save") : os_write_place(join(folder, save_entry));
  if (place.size() > save.size() + 1 && place[save.size()] == '/' && same_name(place.substr(0, save.size()), save))
    return output + ", " + output_role + ", is in the game's save folder, where the engine writes";
  const size_t slash = place.rfind('/');
  if (slash == std::string::npos || place.substr(0, slash == 0 ? 1 : slash) != game) return std::string();
  const std::string name = place.substr(slash + 1);
  for (const GameName& g : game_names()) {
    if (g.written && same_name(name, g.name))
      return output + ", " + output_role + ", is where the engine writes " + g.role;
  }
  return std::string();
}
