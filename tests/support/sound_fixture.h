#pragma once
// A game folder of generated sounds for the sound tests: voice, effect and Ogg music archives in
// the kit format, WADY members in "vr_bgm.vro", an empty script archive so that the engine's
// archive set-up runs as at boot. build() writes it into a fresh temporary folder, makes that the
// current folder and opens the archive tables.
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "core/engine_archive.h"
#include "core/kit_archive_layer.h"
#include "engine_archive_writer.h"
#include "kit_archive_writer.h"
#include "platform/sound.h"
#include "sound_writer.h"
#include "support/test_support.h"

namespace testsupport {

struct SoundGameFolder {
  std::string dir;
  std::map<std::string, std::vector<vtool::KitArchiveMember>> kit;  // archive file -> members
  std::vector<vtool::ArchiveMemberInput> bgm;
  bool with_bgm_archive = false;

  static std::string numbered(const std::string& base, int index) {
    return index == 0 ? base + ".vro" : base + std::to_string(index + 1) + ".vro";
  }
  static std::string ogg(const PcmSound& p, const std::vector<std::string>& comments = {}) {
    std::string out;
    vtool::encode_ogg_vorbis(p, out, 0.5f, comments);
    return out;
  }
  void file(const std::string& archive, const std::string& member, const std::string& bytes) {
    kit[archive].push_back(vtool::KitArchiveMember{member, bytes});
  }
  void voice(const std::string& name, const PcmSound& p, int archive = 0) {
    file(numbered("vr_cv", archive), name + ".ogg", ogg(p));
  }
  void se(const std::string& name, const PcmSound& p, int archive = 0) {
    file(numbered("vr_se", archive), name + ".ogg", ogg(p));
  }
  void ogm(int n, const PcmSound& p, const std::vector<std::string>& comments = {}) {
    char name[32];
    std::snprintf(name, sizeof name, "BGM%02d.OGG", n);
    file("vr_ogm.vro", name, ogg(p, comments));
  }
  void wady(int n, const std::string& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "M%02d", n);
    bgm.push_back(vtool::ArchiveMemberInput{name, bytes, 0});
    with_bgm_archive = true;
  }
  bool build() {
    dir = make_temp_dir("sound");
    std::string bytes, error;
    if (!vtool::BuildEngineArchive({}, vtool::ArchiveLayout{}, bytes, error)) return false;
    if (!write_file(dir + "/vr_scr.vro", bytes)) return false;
    if (with_bgm_archive) {
      vtool::ArchiveLayout layout;
      layout.kind_digit = '1';
      if (!vtool::BuildEngineArchive(bgm, layout, bytes, error) || !write_file(dir + "/vr_bgm.vro", bytes))
        return false;
    }
    for (auto& [name, members] : kit) {
      if (!vtool::write_kit_archive(members, vtool::KitArchiveOptions{}, bytes) ||
          !write_file(dir + "/" + name, bytes))
        return false;
    }
    if (::chdir(dir.c_str()) != 0) return false;
    SetFolderArchiveExtension("vro");
    EndArchiveLayer();  // forgets the archives of an earlier folder
    InitArchiveLayer();
    return LoadArchiveTables() == 0;
  }
};

}  // namespace testsupport
