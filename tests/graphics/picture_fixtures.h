#pragma once
// A game folder with picture sources for tests: PNG files in kit-format archives or plain
// "vr_pg" folders, and engine-format pictures in "vr_gra" archives. The folder becomes the
// current folder and the archive tables are filled as boot fills them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/engine_archive.h"
#include "core/kit_archive_layer.h"
#include "engine_archive_writer.h"
#include "kit_archive_writer.h"
#include "platform/files.h"
#include "platform/image_decode.h"
#include "support/test_support.h"
#include "vro_image_encoder.h"

namespace picfix {

// w x h pixels of one colour 0xAARRGGBB, B G R A bytes.
inline std::vector<uint8_t> flat(int w, int h, uint32_t argb) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(argb);
    px[i + 1] = static_cast<uint8_t>(argb >> 8);
    px[i + 2] = static_cast<uint8_t>(argb >> 16);
    px[i + 3] = static_cast<uint8_t>(argb >> 24);
  }
  return px;
}

inline std::string png(int w, int h, uint32_t argb) {
  std::vector<uint8_t> out;
  encode_png(flat(w, h, argb).data(), w, h, w * 4, true, &out);
  return std::string(out.begin(), out.end());
}

inline std::string vro(int w, int h, uint32_t argb) {
  const auto px = flat(w, h, argb);
  return vtool::encode_vro_image_best(px.data(), w, h);
}

inline std::string numbered(const char* stem, int i) {
  return i == 0 ? std::string(stem) : std::string(stem) + std::to_string(i + 1);
}

struct Game {
  std::string dir;
  std::map<int, std::vector<vtool::KitArchiveMember>> pg_archives;
  std::map<int, std::vector<vtool::ArchiveMemberInput>> gra_archives;

  Game() {
    dir = testsupport::make_temp_dir("pict");
    set_current_folder(dir);
    SetFolderArchiveExtension("VRO");
  }
  ~Game() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void write(const std::string& rel, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + rel).parent_path());
    testsupport::write_file(dir + "/" + rel, bytes);
  }
  // A PNG in the kit-format archive "vr_pg[N].vro".
  void png_in_archive(int folder, const std::string& name, const std::string& bytes) {
    pg_archives[folder].push_back({name, bytes});
  }
  // A PNG in the plain folder "vr_pg[N]" (counts only when the archive file exists).
  void png_in_folder(int folder, const std::string& name, const std::string& bytes) {
    write(numbered("vr_pg", folder) + "/" + name, bytes);
  }
  void vro_member(int archive, const std::string& name, const std::string& bytes) {
    gra_archives[archive].push_back({name, bytes, 0});
  }
  // Writes the archives and fills the tables.
  void apply() {
    for (auto& [i, members] : pg_archives) {
      std::string bytes;
      vtool::write_kit_archive(members, {}, bytes);
      write(numbered("vr_pg", i) + ".vro", bytes);
    }
    for (auto& [i, members] : gra_archives) {
      std::string bytes, err;
      vtool::ArchiveLayout layout;
      layout.kind_digit = '1';
      vtool::BuildEngineArchive(members, layout, bytes, err);
      write(numbered("vr_gra", i) + ".vro", bytes);
    }
    ResetArchiveTables();
    for (int i = 0; i < 10; ++i) {
      ArchiveSlot& slot = GraphicArchiveTable[i];
      slot.path = numbered("vr_gra", i) + ".vro";
      if (file_exists(slot.path)) {
        slot.present = 1;
        ReadEngineArchiveFile(slot.path, EngineArchivePicture, slot);
      }
      KitArchivePresence[1][i] = file_exists(numbered("vr_pg", i) + ".vro") ? 1 : 0;
      PictureArchiveFolders[i] = numbered("vr_pg", i) + "\\";
    }
  }
};

}  // namespace picfix
