#pragma once
// Kit-format folder archives ("vr_cv.vro", "vr_pg.vro", ...): magic "DX", versions 0-5 with
// 32-bit fields and version 6 with 64-bit fields; a header, a header block (name table, file
// table, directory table) read whole at open, and a data area; every byte scrambled with the
// key of kit_archive_key.h; members stored plain or LZ-compressed.
//
// Every table access is bounds-checked against the header block; what fails a check is
// treated as absent. Directory and entry positions are byte offsets into their tables.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive_cut.h"
#include "core/kit_archive_key.h"

inline constexpr uint64_t kArchiveNone = ~0ull;
inline constexpr uint64_t kArchiveAttrDirectory = 0x10;
// Longest name key of one path component.
inline constexpr size_t kArchiveNameKeyMax = 1024;
// Largest compressed member the reader decodes (members are decoded whole at open).
inline constexpr uint64_t kArchiveMemberMax = 256ull * 1024 * 1024;
// Most bytes one byte of LZ tokens can decode to: the longest match without a distance field
// (8194 bytes) takes three bytes.
inline constexpr uint64_t kArchiveLzMaxRatio = 2732;
// What is wrong with a file whose first bytes are not those of a kit-format archive under either
// key (after "vr_se.vro is damaged: ").
inline constexpr const char* kArchiveNotKitWords = "it does not begin as a kit-format archive does";

struct ArchiveContext {
  bool in_use = false;
  bool layout64 = false;
  int version = 0;
  uint32_t code_page = 932;
  uint32_t header_block_size = 0;  // HS
  uint64_t data_area = 0;          // DA
  uint64_t header_block_offset = 0;  // HO
  uint64_t file_table = 0;         // FT, inside the block
  uint64_t dir_table = 0;          // DT, inside the block
  uint64_t file_size = 0;
  int file = -1;                   // OS file
  std::vector<uint8_t> block;
  uint64_t current_dir = 0;        // position in the directory table
  std::string path;
  uint8_t key[kArchiveKeySize] = {};
  ArchiveCut cut;  // what the open found: the members that lie past the end of the file
  // What the open found damaged in an archive it could still read ("" when none): the words after
  // "vr_se.vro is damaged: ". The file-table positions of the entries it holds to be damaged (their
  // data cannot lie where they say), in order.
  std::string damage;
  std::vector<uint64_t> damaged_entries;
};

struct ArchiveFileEntry {
  uint64_t position = kArchiveNone;  // byte offset in the file table
  uint64_t name_offset = 0;
  uint64_t attributes = 0;
  uint64_t data_offset = 0;
  uint64_t data_size = 0;
  uint64_t stored_size = kArchiveNone;  // all bits set: stored uncompressed
  bool compressed() const { return stored_size != kArchiveNone; }
};

struct ArchiveMemberStream {
  bool open = false;
  ArchiveContext* archive = nullptr;
  ArchiveFileEntry entry;
  std::vector<uint8_t> decoded;  // compressed members only
  int file = -1;                 // the member's own OS handle
  uint64_t position = 0;
  uint64_t file_position = kArchiveNone;
  bool at_end = false;
};

struct ArchiveNameKey {
  uint16_t units = 0;
  uint16_t checksum = 0;
  std::string bytes;  // units * 4 bytes
};

// 0 or -1 (context in use, no file, an archive cut short before the end of its table, or one
// that cannot be read as a kit-format archive). The open decides, for the one answer every reader
// uses:
// - which members reach past the end of the file (ctx.cut, and cut when given). An archive whose
//   header or header block is cut is -1 with cut->table_cut. Only a header as the tools write it
//   (the data area and the header block in one of their two orders) is taken as cut short: with
//   other numbers the header is damaged, and no size it gives is said.
// - what is damaged: -1 with *damage set to the words after "FILE is damaged: " for a file that is
//   there but cannot be read as a kit-format archive (0 bytes, no "DX" under either key, a version
//   above 6, a header no archive can have, a table that does not decode: names, entries or folder
//   records outside the header block or not of their form, a first folder record that is not a
//   root's, folders in a loop). An archive whose table decodes but places some members where no
//   member's bytes can lie (over the header or the header block, past the end of the file where
//   the header block follows the data, sizes that overflow) opens, with ctx.damage and
//   ctx.damaged_entries (and *damage) set: its other members read as usual.
int OpenArchiveFile(ArchiveContext& ctx, const std::string& path, ArchiveCut* cut = nullptr,
                    std::string* damage = nullptr);
int CloseArchive(ArchiveContext& ctx);

// Key of one path component (up to the end, "\" or "/"), in the archive's code page.
// False when the name is longer than the key buffer.
bool BuildArchiveNameKey(const ArchiveContext& ctx, std::string_view name, ArchiveNameKey& key,
                         size_t* consumed = nullptr);
// Moves the current directory: ".", "\" or "/", "..", or a directory name. 0 or -1.
int ChangeArchiveDirectory(ArchiveContext& ctx, std::string_view name);
// Finds a file entry by member path (in the archive's code page). False when none.
bool FindArchiveFileEntry(ArchiveContext& ctx, std::string_view path, ArchiveFileEntry& entry);
bool FindArchiveFileEntry64(ArchiveContext& ctx, std::string_view path, ArchiveFileEntry& entry);

// True when the stored bytes of a file entry reach past the end of the archive file (a member of
// an archive cut short; not one the open holds damaged); end gets the byte where they end
// (saturated).
bool ArchiveEntryPastEnd(const ArchiveContext& ctx, const ArchiveFileEntry& entry, uint64_t* end = nullptr);
// True when the open holds the entry damaged (ctx.damaged_entries).
bool ArchiveEntryDamaged(const ArchiveContext& ctx, const ArchiveFileEntry& entry);

// Opens a member. A compressed member is decoded whole here, so its declared size is checked
// first against max_decoded (never above kArchiveMemberMax) and against what its stored bytes
// can decode to; a member that fails a check, or whose buffers cannot be allocated, is -1.
// A member whose bytes reach past the end of the archive file is -2; one whose entry the open
// holds damaged is -3.
int OpenArchiveMember(ArchiveMemberStream& s, ArchiveContext& ctx, std::string_view path,
                      uint64_t max_decoded = kArchiveMemberMax);
int64_t ReadArchiveMember(ArchiveMemberStream& s, void* buffer, uint64_t n);
int SeekArchiveMember(ArchiveMemberStream& s, int64_t offset, int origin);
int64_t TellArchiveMember(const ArchiveMemberStream& s);
int IsArchiveMemberAtEnd(const ArchiveMemberStream& s);
int CloseArchiveMember(ArchiveMemberStream& s);
// Hands a compressed member's decoded bytes over to out without a copy (the stream must be at
// position 0; it reads nothing more afterwards). False for a plain member: read it instead.
bool TakeArchiveMemberData(ArchiveMemberStream& s, std::vector<uint8_t>& out);

// Every file of the archive by its path (stored names, "\\" between folders), folders first
// walked in table order, with its entry when entries is given. Entries outside the tables are
// skipped; the walk visits no more entries than the header block can hold.
bool ListArchiveFiles(const ArchiveContext& ctx, std::vector<std::string>& paths,
                      std::vector<ArchiveFileEntry>* entries = nullptr);

// Decodes an LZ record (u32 decoded size, u32 record size including the 9-byte header,
// escape byte, tokens). With out == nullptr only the decoded size is returned. -1 when the
// record is malformed or does not fit out_cap.
int64_t DecodeArchiveLz(const uint8_t* record, size_t record_size, uint8_t* out, size_t out_cap);

// Scrambling shared by the reader and our packer: XOR with key[(phase + i) mod 12].
void ScrambleArchiveBytes(uint8_t* data, size_t n, const uint8_t key[kArchiveKeySize], uint64_t phase);
