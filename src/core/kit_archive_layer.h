#pragma once
// The file layer every kit-path file goes through (pictures, sounds, movies, JPEG frames).
//
// A path such as "vr_cv\A01.ogg" is looked up first in an archive named after a leading folder
// ("VR_CV.VRO", with the extension set by set_archive_extension), then as a plain file. Only
// folders inside the game folder (the current folder) are tried as archives, and a path that
// leaves the game folder is refused. Plain files are matched without regard to letter case
// (platform path resolver).
//
// Open archives are kept in a table with reference counts; they stay open at count 0 until
// CloseUnusedFolderArchives. A one-entry cache remembers the last archive folder. File handles
// are slot | 0xF0000000; 0 means failure.
//
// Open and close take the layer's lock; a handle is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/kit_archive.h"

inline constexpr int kMaxFolderArchives = 4096;
inline constexpr int kMaxDataFiles = 32768;
inline constexpr uint32_t kDataFileHandleTag = 0xF0000000u;
// Longest path the layer looks up: no longer path can name a file of the system.
inline constexpr size_t kMaxDataFilePath = 4096;

// 0, or -1 when already initialised. Installs this layer as the platform's picture reader
// (load_soft_image and load_graph then read through it).
int InitArchiveLayer();
// 0, or -1 when not initialised: closes unused archives and clears the flag.
int EndArchiveLayer();
// Back to program start: every open file and archive closed, the cache, the extension and the
// counts cleared, the layer not initialised.
void ResetArchiveLayer();
// Stores the archive extension (at most 63 characters; empty or longer means "DXA").
void SetFolderArchiveExtension(std::string_view ext);
// The extension in use: the one set here, else the kit's (set_archive_extension), else "DXA".
std::string GetFolderArchiveExtension();

// Absolute, "\"-separated, ASCII upper-cased form of a path, from the current folder.
// "." is dropped, ".." removes a component, empty components are skipped.
std::string NormalizeArchiveLookupPath(std::string_view path);
// Why an archive that is there did not open: its member table was refused as damaged, or its
// header or member table is cut. Either way it names no member, and may hold the one looked up.
enum class ArchiveUnread { no = 0, damaged = 1, table_cut = 2 };
// The first archive of a path's folders that is there but was not read, and why.
struct UnreadArchive {
  std::string path;  // relative to the game folder, as the layer keeps it; "" when none
  ArchiveUnread why = ArchiveUnread::no;
};
// Finds the archive for a path: its open-archive slot (or -1) and the member path inside it.
// Only folders below the game folder are tried; a bare file name is never looked up in one. When
// no archive is found and unread is given, it gets the first archive of the path's folders that is
// there but could not be read (ArchiveUnread).
int ResolveFolderArchivePath(std::string_view path, std::string& member_path, UnreadArchive* unread = nullptr);
// Opens (or finds) the archive of this path (relative to the game folder), count + 1.
// The slot, or -1. An archive cut short or damaged is said when it is opened (once a run for each
// file: core/archive_cut.h); why, when given, tells whether a file that is there was not read.
int OpenFolderArchiveCached(const std::string& archive_path, int hint_slot, ArchiveUnread* why = nullptr);
// Count - 1 (the archive stays open). -1 for an empty slot or a count already 0.
int ReleaseFolderArchive(int slot);
// Closes every archive whose count is below 1.
void CloseUnusedFolderArchives();
// Number of archives currently open (for tests and diagnostics), and opens done so far.
int CountOpenFolderArchives();
int CountFolderArchiveOpens();
// Reference count of an open slot, -1 for an empty one.
int GetFolderArchiveRefCount(int slot);

// A compressed archive member is decoded whole at open: one declaring more than max_member_bytes
// (or kArchiveMemberMax) counts as not in the archive. A path longer than kMaxDataFilePath opens
// nothing (it is never searched, so a huge name costs no time).
uint32_t OpenDataFile(std::string_view path, uint64_t max_member_bytes = kArchiveMemberMax);
int CloseDataFile(uint32_t handle);
// True when the file of this path is there: OpenDataFile opens it (it is then closed again), or
// its folder's archive names it though it cannot be opened (packed data that does not unpack, a
// member past the end of the archive file, an entry the archive's open holds damaged). A file that
// did not load is looked up so, to tell one that is missing from one that is there but cannot be
// decoded.
bool DataFileExists(std::string_view path);
int64_t TellDataFile(uint32_t handle);
int SeekDataFile(uint32_t handle, int64_t offset, int origin);
// Whole items read; 0 for an item size of 0; -1 for a bad handle.
int64_t ReadDataFile(void* buffer, size_t item_size, size_t item_count, uint32_t handle);
int IsDataFileAtEnd(uint32_t handle);
int IsDataFileIdle(uint32_t handle);
// 1 when the handle's file lies in an archive, 0 for a plain file, -1 for a bad handle.
int IsDataFileInArchive(uint32_t handle);
// What follows the kind and name of what a command asked for, for a path OpenDataFile did not open
// because of its archive: " lies past the end of its archive vr_se.vro (...)" for a member whose
// bytes reach past the end of the archive file (an archive cut short); ": its archive vr_se.vro is
// damaged" when no plain file of the path is there and its folder's archive was refused as damaged
// or names it in an entry it holds damaged; ": its archive vr_se.vro is cut short" when no plain
// file of the path is there and its folder's archive has its header or member table cut (it may
// hold the file). "" for any other path.
std::string DescribeDataFileFault(std::string_view path);
// Says what for a path whose archive keeps it from opening (DescribeDataFileFault), once a run as
// a damaged file is said (ReportFileFault, core/debug_log.h), after place (the command that asked
// for it, or ""). False, saying nothing, for any other path.
bool ReportDataFileFault(const std::string& place, const std::string& what, std::string_view path);

// Reads a whole file through this layer (at most max_bytes, never above kArchiveMemberMax).
// 0 done, -1 missing, too large or out of memory. Only the file's real size is allocated, and a
// compressed member is decoded straight into out.
int ReadWholeDataFile(std::string_view path, std::vector<uint8_t>& out,
                      uint64_t max_bytes = kArchiveMemberMax);
