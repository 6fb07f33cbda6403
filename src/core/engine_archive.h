#pragma once
// The engine's own archive container ("VR" header, fixed-size member records) and the archive
// sets the engine opens at boot: script archives, picture archives, the BGM archive, and the
// presence of the kit-format voice, sound-effect and PNG archives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/archive_cut.h"

constexpr int kEngineArchiveHeaderSize = 16;
// Name, then tag, size and offset counted from the end of the record.
constexpr int kEngineArchiveMinRecordSize = 13;
// The longest member name the tools write (a file name without its extension), and so the
// largest record they write: the longest name + 13.
constexpr int kEngineArchiveMaxNameBytes = 255;
constexpr int kEngineArchiveMaxRecordSize = kEngineArchiveMaxNameBytes + 13;

// The kinds of engine archive and the letters each begins with: a script archive "VRN0", a picture
// archive "VR", any type letter, then the kind digit "1", a music archive "VR" (the tools write
// "VRN1").
enum EngineArchiveKind { EngineArchiveScript = 1, EngineArchivePicture = 2, EngineArchiveMusic = 3 };

struct EngineArchiveHeader {
  char letters[2];   // "VR"
  char type_letter;  // 'N' = stored
  char kind_digit;   // '0' script, '1' picture
  uint16_t record_size;
  uint16_t record_count;
};

// One engine archive as kept in memory: names upper-cased, in record order.
struct ArchiveSlot {
  std::string path;
  std::vector<std::string> names;
  std::vector<int32_t> offsets;
  std::vector<int32_t> sizes;
  std::vector<int32_t> tags;
  int count = 0;
  int present = 0;
  // What the open found of an archive cut short. With a cut table the names of the records that
  // lie whole in the file are kept (count), and every member counts as past the end.
  ArchiveCut cut;
  // What is wrong with an archive that is there but cannot be read as its kind: the words after
  // "vr_gra.vro is damaged: " (DescribeArchiveDamage); "" when nothing is.
  std::string damage;
  // The damage cost the archive its member table: it names no member. (A music archive whose
  // letters alone are not its kind's keeps its table.)
  bool table_refused = false;
};

// Kinds of kit-format folder sets.
enum KitFolderKind { KitFolderVoice = 0, KitFolderSe = 1, KitFolderPicture = 2 };

extern ArchiveSlot ScriptArchiveTable[3];
extern ArchiveSlot GraphicArchiveTable[10];
extern ArchiveSlot MediaArchiveTable[1];
extern int32_t BgmWadyMode;
// Folder prefixes such as "vr_cv2\"; index i >= 1 is the archive numbered i + 1.
extern std::string VoiceArchiveFolders[10];
extern std::string SeArchiveFolders[10];
extern std::string PictureArchiveFolders[10];
// Presence of the voice ([0][i]) and PNG picture ([1][i]) archive files.
extern int32_t KitArchivePresence[2][10];
// The developer build's four name lists (empty at boot).
extern std::vector<std::string> DeveloperFileLists[4];

// Parses the header and member table of an archive of the kind given, held in memory: the file's
// first size bytes, which hold at least the whole table or else the whole file (file_size is the
// size of the whole file). The one reader of the format, for the engine and for varo-tool: it
// decides which members lie past the end of a file cut short and whether the table itself is cut
// (slot.cut), and refuses what no writer of the format makes (slot.damage says what): an empty
// file, letters not of the kind, a record size outside 13..268, records of another size than 13
// with no member, and a record whose name has no end or is empty, whose size is below 0, whose
// data would begin inside the header or the table or end past 2 GiB, or whose data reaches past
// the end of the file while a member after it lies in it (a size that was hit, not a file cut
// short). One impossible record refuses the whole table: the rest of a table that was hit cannot
// be trusted. A file cut short is not damaged: its header and the records that lie whole in it
// pass these checks. Returns false (slot.table_refused, no members) when the table is refused;
// true when it was read, slot.damage then set only for a music archive whose letters are not
// "VR", which is read all the same.
bool ParseEngineArchiveTable(const uint8_t* data, size_t size, uint64_t file_size, EngineArchiveKind kind,
                             ArchiveSlot& slot);

// Reads the archive file's table into slot (ParseEngineArchiveTable). Returns 0 when the table was
// read (slot.cut tells whether the file is cut short; slot.damage may name a music archive's
// letters), 1 when the file did not open or could not be read, 2 when its table was refused, 3 when
// it is empty or does not begin with the letters of its kind (a foreign file; both with
// slot.damage).
int ReadEngineArchiveFile(const std::string& path, EngineArchiveKind kind, ArchiveSlot& slot);

// Opens every archive of the sets once and keeps their tables; an archive cut short is said once
// here (ReportArchiveCut), and its whole members stay readable; a damaged one is said once here
// (ReportArchiveDamage) and names no member (a music archive whose letters alone are wrong keeps
// its table). 1 when "vr_scr.vro" is missing or its table is refused (ScriptArchiveTable[0].damage
// then says why), else 0: a "vr_scr.vro" that does not begin as a script archive does is skipped,
// and one cut short is there: its whole members load.
int LoadArchiveTables();
// Clears every slot, flag and prefix (the state before LoadArchiveTables).
void ResetArchiveTables();

// Member index by name (case-insensitive, first of duplicates), -1 when absent.
int FindArchiveMember(const ArchiveSlot& slot, const std::string& name);
// True when member index of slot reaches past the end of its archive file (as found at open).
bool ArchiveMemberPastEnd(const ArchiveSlot& slot, int index);
// For such a member: "lies past the end of its archive vr_gra.vro (...)" (DescribeMemberPastEnd).
std::string DescribeArchiveMemberPastEnd(const ArchiveSlot& slot, int index);
// For a name that no archive of a set (slots, highest index first, as lookups go) lists: the words
// after "KIND NAME: " for the first archive of the set that may hold it all the same, since its
// member table was refused as damaged ("its archive vr_gra.vro is damaged") or is cut
// ("its archive vr_gra.vro is cut short"); "" when none may: the name is then not found.
std::string DescribeUnlistedMember(const ArchiveSlot* slots, int count);
// Reads member index of slot into out, checking offset and size against the file. False when
// the file does not open or the member lies outside it.
bool ReadArchiveMember(const ArchiveSlot& slot, int index, std::string& out);

