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

// Parses the header and member table of an archive held in memory: the file's first size bytes,
// which hold at least the whole table or else the whole file (file_size is the size of the whole
// file). Decides, for the one answer every reader uses, which members lie past the end of the
// file and whether the table itself is cut (slot.cut). Refuses (returns false, slot untouched) a
// record size below 13 and a name without its terminator inside the record. want_tags keeps the
// tag field (script archives).
bool ParseEngineArchiveTable(const uint8_t* data, size_t size, uint64_t file_size, bool want_tags,
                             ArchiveSlot& slot);

// Reads the archive file's table into slot. check: 0 none, 1 script ("VRN0"), 2 picture ("VR?1").
// Returns 0 when the table was read (slot.cut tells whether the file is cut short), 1 when the
// file did not open, 2 when its table was refused, 3 when its header is not the one asked for (a
// foreign file, skipped). A file shorter than the header whose bytes agree with the letters
// asked for is an archive whose table is cut.
int ReadEngineArchiveFile(const std::string& path, int check, bool want_tags, ArchiveSlot& slot);

// Opens every archive of the sets once and keeps their tables; an archive cut short is said once
// here (ReportArchiveCut), and its whole members stay readable. 1 when "vr_scr.vro" is missing or
// its table is refused (a "vr_scr.vro" cut short is there: its whole members load), else 0.
int LoadArchiveTables();
// Clears every slot, flag and prefix (the state before LoadArchiveTables).
void ResetArchiveTables();

// Member index by name (case-insensitive, first of duplicates), -1 when absent.
int FindArchiveMember(const ArchiveSlot& slot, const std::string& name);
// True when member index of slot reaches past the end of its archive file (as found at open).
bool ArchiveMemberPastEnd(const ArchiveSlot& slot, int index);
// For such a member: "lies past the end of its archive vr_gra.vro (...)" (DescribeMemberPastEnd).
std::string DescribeArchiveMemberPastEnd(const ArchiveSlot& slot, int index);
// Reads member index of slot into out, checking offset and size against the file. False when
// the file does not open or the member lies outside it.
bool ReadArchiveMember(const ArchiveSlot& slot, int index, std::string& out);

