// Picture lookup and loading by name.
#include "graphics/picture_loader.h"

#include <cstring>
#include <vector>

#include "core/engine_archive.h"
#include "core/kit_archive_layer.h"
#include "graphics/sprite_definitions.h"
#include "graphics/sprites.h"
#include "graphics/vro_image.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "platform/string_list.h"
#include "script/script_state.h"

namespace {

// Names from scripts and save files never leave the game folder.
bool usable_name(const std::string& name) { return !name.empty() && is_confined_path(name); }

int soft_image_from_pixels(int w, int h, const std::vector<uint8_t>& px) {
  const int img = make_soft_image_argb(w, h);
  if (img < 0) return -1;
  uint8_t* dst = get_soft_image_pixels(img);
  const int pitch = get_soft_image_pitch(img);
  if (!dst || pitch < w * 4) {
    delete_soft_image(img);
    return -1;
  }
  for (int y = 0; y < h; ++y)
    std::memcpy(dst + static_cast<size_t>(y) * pitch, px.data() + static_cast<size_t>(y) * w * 4,
                static_cast<size_t>(w) * 4);
  return img;
}

}  // namespace

int LoadPictureArchiveMember(const ArchiveSlot& slot, int index, VroImageFault* fault) {
  if (index < 0 || index >= static_cast<int>(slot.offsets.size())) return -1;
  const int f = file_open_read(slot.path);
  if (f < 0) return -1;
  const int64_t size = file_size(f);
  const int64_t offset = slot.offsets[index];
  int result = -1;
  if (size >= 0 && offset >= 0 && offset <= size && file_seek(f, offset, 0) == 0)
    result = DecodeVroImage(f, size - offset, fault);  // bounded by the end of the file
  file_close(f);
  return result;
}

int DecodeVroImage(int file, int64_t limit, VroImageFault* fault) {
  VroImageFault none = VroImageNoFault;
  VroImageFault& why = fault ? *fault : none;
  why = VroImagePastFileEnd;
  if (limit < static_cast<int64_t>(kVroHeaderSize)) return -1;
  uint8_t head[kVroHeaderSize];
  if (file_read(file, head, sizeof head) != static_cast<int64_t>(sizeof head)) return -1;
  VroImageHeader h;
  why = VroImageUndecodable;
  if (!ParseVroImageHeader(head, sizeof head, h)) return -1;
  why = VroImagePastFileEnd;
  if (h.packed_size > static_cast<uint64_t>(limit) - kVroHeaderSize) return -1;
  std::vector<uint8_t> data(kVroHeaderSize + h.packed_size);
  std::memcpy(data.data(), head, kVroHeaderSize);
  if (h.packed_size > 0 &&
      file_read(file, data.data() + kVroHeaderSize, h.packed_size) != static_cast<int64_t>(h.packed_size))
    return -1;
  int w, hgt;
  std::vector<uint8_t> px;
  why = VroImageUndecodable;
  if (!DecodeVroImagePixels(data.data(), data.size(), w, hgt, px)) return -1;
  why = VroImageNoFault;
  return soft_image_from_pixels(w, hgt, px);
}

int LoadPngAsSoftImage(const std::string& kit_path) {
  InitArchiveLayer();  // the picture reader of the platform reads through the kit-path layer
  return load_soft_image(kit_path);
}

namespace {

// The first of the PNG files that did not load (kit paths, in the order met) that is there but
// cannot be used: "picture PATH cannot be decoded (...)", "picture PATH lies past the end of its
// archive ..." or "picture PATH: its archive vr_pg.vro is damaged". "" when none is there.
std::string first_damaged_png(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (std::string fault = DescribeDataFileFault(path); !fault.empty()) return "picture " + path + fault;
    if (DataFileExists(path)) return "picture " + path + " cannot be decoded (it is not a PNG picture, or it is damaged)";
  }
  return std::string();
}

}  // namespace

int LoadImageByName(const std::string& name) {
  const std::string up = sjis_upper(name);
  if (!usable_name(up)) return -1;
  // A PNG that does not load counts as absent in its folder and the search goes on. Only when no
  // file gives the picture are they looked at again: the first of them that is there but cannot
  // be used (it does not decode, or its archive is cut short before it) is said instead of "not
  // found".
  std::vector<std::string> failed_png;
  for (int i = 9; i >= 0; --i) {
    if (!KitArchivePresence[1][i]) continue;
    const std::string path = PictureArchiveFolders[i] + up + ".png";
    const int s = LoadPngAsSoftImage(path);
    if (s != -1) return s;
    failed_png.push_back(path);
  }
  for (int i = 9; i >= 0; --i) {
    const ArchiveSlot& slot = GraphicArchiveTable[i];
    if (!slot.present) continue;
    const int index = FindArchiveMember(slot, up);
    if (index < 0) continue;
    // The first archive holding the name decides, whatever its decoder answers.
    if (ArchiveMemberPastEnd(slot, index)) {
      std::string damaged = first_damaged_png(failed_png);
      ReportDamagedFile(damaged.empty() ? "picture " + up + " " + DescribeArchiveMemberPastEnd(slot, index) : damaged);
      return -1;
    }
    VroImageFault fault = VroImageNoFault;
    const int s = LoadPictureArchiveMember(slot, index, &fault);
    if (s != -1) return s;
    // A picture whose data does not decode, or runs past the end of the file, is damaged.
    std::string damaged = first_damaged_png(failed_png);
    if (damaged.empty() && fault != VroImageNoFault)
      damaged = "picture " + up + " (" + slot.path + ") cannot be decoded (it is not a picture in the engine's "
                "format, or it is damaged)";
    if (!damaged.empty()) ReportDamagedFile(damaged);
    return -1;
  }
  if (const std::string damaged = first_damaged_png(failed_png); !damaged.empty())
    ReportDamagedFile(damaged);
  else if (const std::string words = DescribeUnlistedMember(GraphicArchiveTable, 10); !words.empty())
    // A picture archive refused as damaged, or whose member table is cut, names nothing: the
    // picture may lie in it.
    ReportDamagedFile("picture " + up + ": " + words);
  else
    ReportMissingFile("picture " + up);
  return -1;
}

void ReportMissingPicture(const std::string& name) {
  // The picture is looked up again, out loud: what is wrong with it (a PNG that does not decode, a
  // member past the end of its archive, an archive that may hold it) is said as a load says it.
  const int s = LoadImageByName(name);
  if (s != -1) delete_soft_image(s);
}

int LoadImageByNameFlagged(const std::string& name) { return LoadImageByName(name); }

int ImageExists(const std::string& name) {
  if (name.empty()) return 0;
  if (name[0] == '#' && (string_list_index_of(SpriteDefinitions, name) >= 0 ||
                         string_list_index_of(BgDefinitions, name) >= 0))
    return 1;
  const std::string up = sjis_upper(name);
  int chars = 0;
  for (size_t i = 0; i < up.size(); i = sjis_next(up, i)) ++chars;
  if (chars == 4 && up[0] == 'S') return 1;
  if (!usable_name(up)) return 0;
  for (int i = 9; i >= 0; --i) {
    if (!KitArchivePresence[1][i]) continue;
    const int s = LoadPngAsSoftImage(PictureArchiveFolders[i] + up + ".png");
    if (s != -1) {
      delete_soft_image(s);
      return 1;
    }
  }
  // The first archive naming it decides: a member that lies past the end of it cannot be shown.
  for (int i = 9; i >= 0; --i) {
    if (!GraphicArchiveTable[i].present) continue;
    const int index = FindArchiveMember(GraphicArchiveTable[i], up);
    if (index >= 0) return ArchiveMemberPastEnd(GraphicArchiveTable[i], index) ? 0 : 1;
  }
  return 0;
}

int SaveSoftImageAsBmp(const std::string& file, int image) {
  std::string os;
  if (!resolve_path(file, os)) return -1;
  return save_soft_image_as_bmp(os, image);
}

std::string MapPictureName(int /*kind*/, const std::string& name) {
  if (name.empty()) return name;
  return ApplySpriteVariant(sjis_upper(name));
}
