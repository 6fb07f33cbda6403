#pragma once
// Packer of the kit-format folder archives (the engine only reads them), with its LZ encoder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vtool {

struct KitArchiveMember {
  KitArchiveMember() = default;
  KitArchiveMember(std::string p, std::string d) : path(std::move(p)), data(std::move(d)) {}
  std::string path;  // member path in the archive's code page, "\" or "/" between folders
  std::string data;
  // For fixtures of damaged or oversized archives (versions 2+): when not empty, the member is
  // stored as this LZ record as it is, and its entry declares declared_size bytes of data.
  std::string lz_record;
  uint64_t declared_size = 0;
};

struct KitArchiveOptions {
  int version = 6;          // 0..6
  bool compress = false;    // LZ-compress members when that makes them smaller (versions 2+)
  bool alt_key = false;     // scramble with the second key instead of the first
  uint32_t code_page = 932;  // stored in versions 4+
  // For fixtures: the header block right after the header and the data area after it (the
  // reader takes both layouts), so that a file cut short loses members before its table.
  bool header_block_first = false;
};

// One LZ record: u32 decoded size, u32 record size (with the 9-byte header), escape byte,
// tokens.
std::string kit_lz_encode(const uint8_t* data, size_t n);
// The record the encoder makes of n copies of one byte (a literal, then the longest matches),
// made without the n bytes themselves. n below 2^32.
std::string kit_lz_encode_run(uint8_t byte, uint64_t n);
// A member stored as the given LZ record, declaring declared_size bytes of data.
KitArchiveMember kit_lz_member(std::string path, std::string lz_record, uint64_t declared_size);

// Builds a whole archive. Folders are made from the member paths (empty folders can be given
// as paths ending in a separator). False on a bad version or a duplicate or empty name.
bool write_kit_archive(const std::vector<KitArchiveMember>& members, const KitArchiveOptions& options,
                       std::string& out, std::string* error = nullptr);

// Collects the files of a folder and its sub-folders as members (names converted from the
// file system's UTF-8 to Shift-JIS). False when the folder cannot be read, or a name there has
// no Shift-JIS form (error names the file as it is on disk).
bool collect_kit_archive_folder(const std::string& dir, std::vector<KitArchiveMember>& members,
                                std::string* error = nullptr);

}  // namespace vtool
