#pragma once
// Archives cut short, of either format: what the reader found when it opened one, and the words
// the engine and varo-tool say of it. The reader of each format decides once, at open, which
// members lie whole in the file and which reach past its end (or that its member table itself
// is cut); every lookup and listing uses that answer.
#include <cstdint>
#include <string>

struct ArchiveCut {
  bool table_cut = false;  // the header or the member table reaches past the end of the file
  int64_t members = -1;    // members the table names; -1 when the table is lost
  int64_t members_out = 0;  // members whose bytes reach past the end of the file
  uint64_t file_size = 0;
  uint64_t needed = 0;  // the bytes the table and its members need (at least, when the table is cut)
  bool cut() const { return table_cut || members_out > 0; }
};

// The archive line, said once per archive: "vr_gra.vro is cut short (the file has 4000 of its
// 7168 bytes): 3 of its 12 members lie past its end", or "... (the file has 40 of at least 88
// bytes): its member table is cut, so none of its 12 members can be read". "" when whole.
std::string DescribeArchiveCut(const std::string& file, const ArchiveCut& cut);
// What follows the kind and name of a member that lies past the end of its archive: "lies past
// the end of its archive vr_gra.vro (it ends at byte 7168 of the file, which has 4000 bytes)".
std::string DescribeMemberPastEnd(const std::string& file, uint64_t member_end, uint64_t file_size);
// What follows the kind and name of a member looked up in an archive whose header or member table
// is cut, so that it cannot be told whether the archive holds the member: "its archive vr_gra.vro
// is cut short" (as in "picture BG_SORA: its archive vr_gra.vro is cut short").
std::string DescribeMemberOfCutArchive(const std::string& file);
// Says the archive line of a cut archive at open, once: to the error log and the error channel.
void ReportArchiveCut(const std::string& file, const ArchiveCut& cut);

// An archive that is there but cannot be read as its kind (0 bytes, a tag not of its kind, a
// header or a member table no writer of that kind makes): "vr_bgm.vro is damaged: it does not
// begin as a music archive does". what says what is wrong.
std::string DescribeArchiveDamage(const std::string& file, const std::string& what);
// What is wrong with an archive of 0 bytes, of either kind.
inline constexpr const char* kArchiveEmptyWords = "it is empty (0 bytes)";
// What follows the kind and name of a member looked up in such an archive: "its archive
// vr_gra.vro is damaged" (as in "picture BG_HEYA: its archive vr_gra.vro is damaged").
std::string DescribeMemberOfDamagedArchive(const std::string& file);
// Says the archive line of a damaged archive, once a run for each file: to the error log and the
// error channel.
void ReportArchiveDamage(const std::string& file, const std::string& what);
