#pragma once
// The two file formats of the save folder, byte by byte (little-endian, no magic, no version):
// the system file "save00.sav" (78629 bytes: read-text marks, seen-picture marks, a reserved
// block, the E flags, G0..G99 under a CRC, then B20000..B29999) and the slot files
// "save%02d.sav" (100018 + 4·W·H bytes: a 32768-byte header block of texts, the thumbnail and
// the seven variable blocks). The functions here compose and take apart file images in memory;
// they never touch a file or an engine table (the save and load logic copies between those and
// the views below). Save files are outside data: every read is bounded by the bytes there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DateTime;

// ---- The system file -------------------------------------------------------------------
constexpr int kSystemFileSize = 78629;
constexpr int kSysOffCarried = 0;       // 4 bytes carried over from the previous file
constexpr int kSysOffReadText = 4;      // 65536
constexpr int kSysOffSeenCg = 65540;    // 2048
constexpr int kSysOffReserved = 67588;  // 512
constexpr int kSysOffFlagE = 68100;     // 125
constexpr int kSysOffVarG = 68225;      // 100 x int32 (odd offset)
constexpr int kSysOffCrc = 68625;       // u32 over bytes 0..68624
constexpr int kSysOffVarB = 68629;      // B20000..B29999, outside the checksum
constexpr int kSysReadTextSize = 65536, kSysSeenCgSize = 2048, kSysReservedSize = 512, kSysFlagESize = 125;
constexpr int kSysVarGCount = 100, kSysVarBSize = 10000;

// Where the persistent state lives in memory (each pointer addresses a block of the size above).
struct SystemFileView {
  uint8_t* read_text = nullptr;
  uint8_t* seen_cg = nullptr;
  uint8_t* reserved = nullptr;
  uint8_t* flag_e = nullptr;
  int32_t* var_g = nullptr;
  uint8_t* var_b_system = nullptr;  // B20000..B29999
};

// The checksum of an image: CRC-32 over bytes 0..68624 from start value 0, no final inversion.
uint32_t SystemFileChecksum(const uint8_t* image);

// Builds the new system file image from the previous file's bytes (`previous`, any length: a
// file shorter than 68629 bytes counts as no previous file, bytes 0..68628 start at zero; the
// B block takes what the previous file has of it). merge = true ORs the four mark blocks into the
// previous content (the write that goes with every save); false copies them over it.
std::string ComposeSystemFileImage(const std::string& previous, const SystemFileView& state, bool merge);

// True when the bytes of a system file can be used: they hold the checksummed part (68629
// bytes) and its checksum holds. Bytes past the format's 78629 are never looked at.
bool SystemFileImageUsable(const std::string& bytes);

enum SystemFileReadResult {
  SystemFileApplied = 0,   // usable: marks ORed in, G and B copied
  SystemFileUnusable = 1,  // a bad checksum, or too short to hold the checksummed part: nothing
                           // touched (the caller starts as with a missing file, with the
                           // settings' defaults)
};
// Reads a system file image into memory by the rules of the format. A usable file is applied
// (of the B block only the bytes that are there are taken; bytes past 78629 are ignored).
SystemFileReadResult ApplySystemFileImage(const std::string& bytes, const SystemFileView& state);

// ---- Slot files --------------------------------------------------------------------------
constexpr int kSlotMin = 1, kSlotMax = 200;
constexpr int kSlotHeaderSize = 32768;
constexpr int kSlotVariableSize = 67250;  // V 20000, B 30000, F 1250, D 4000, R 4000, L 4000, S 4000
constexpr int kSlotFixedSize = kSlotHeaderSize + kSlotVariableSize;  // 100018
constexpr int kSlotFixedStringCount = 114;

// Positions of the fixed strings of the header block, in file order.
enum SlotStringIndex : int {
  SsSlotLine = 0,
  SsScriptName = 1,
  SsCallNames = 2,     // 10
  SsBgName = 12,
  SsOverlayName = 13,
  SsMaskName = 14,
  SsSpriteNames = 15,  // 40
  SsSpeakerName = 55,
  SsLastVoiceName = 56,
  SsThumbName = 57,
  SsPageText = 58,
  SsSpareNames = 59,   // 5
  SsChapterTitle = 64,
  SsLoopSeName = 65,
  SsObjectNames = 66,  // 32
  SsFaceName = 98,
  SsWindowImageName = 99,
  SsPageSpeakerName = 100,
  SsPageVoiceNames = 101,
  SsBgAnimName = 102,
  SsLoopVoiceName = 103,
  SsManpuNames = 104,      // 5
  SsManpuPrevNames = 109,  // 5
};
constexpr int kSlotCallNameCount = 10, kSlotSpriteNameCount = 40, kSlotSpareNameCount = 5;
constexpr int kSlotObjectNameCount = 32, kSlotManpuCount = 5;

struct SlotBacklogEntry {
  std::string sprite, scene, voice, text;
};

// The free sprites of a save. Their names travel with the fixed strings; what CHAR, POS_SPR,
// TRANS_SPR and ZOOM_SPR gave each of the 40 slots rides in the last kSlotFreeSpriteBlockSize
// bytes of the header block, which the texts before it then never reach:
//   +0    4  the tag "VFS1"
//   +4    8  u64: bit s set when slot s holds a free sprite
//   +12 960  per slot s (0..39), six int32: the x and y given by CHAR, the draw position x, y,
//            the opacity and the zoom
//   +972  4  u32 CRC-32 (Crc32Update from 0) over bytes +0..+971
// A header without a whole, matching block (files written before it existed) reads as "not
// stored", with every text up to the end of the block as before.
constexpr int kSlotFreeSpriteBlockSize = 976;
constexpr int kSlotFreeSpriteBlockOffset = kSlotHeaderSize - kSlotFreeSpriteBlockSize;  // 31792
// A save written with the free-sprite block also carries the check of the whole file in the 8
// bytes before that block (the texts then end below it):
//   +0  4  the tag "VCK1"
//   +4  4  u32 CRC-32 (Crc32Update from 0) over the whole file, these four bytes read as zeros
// A file without the tag (written before the check existed) is not checked; one with the tag
// whose bytes do not give its checksum is damaged.
constexpr int kSlotCheckBlockSize = 8;
constexpr int kSlotCheckBlockOffset = kSlotFreeSpriteBlockOffset - kSlotCheckBlockSize;  // 31784
struct SlotFreeSprite {
  bool placed = false;
  int32_t char_x = 0, char_y = 0;  // as given to CHAR
  int32_t x = 0, y = 0;            // the draw position (POS_SPR moves it)
  int32_t alpha = 255, zoom = 0;
};

struct SlotHeaderRecord {
  std::string fixed[kSlotFixedStringCount];
  std::vector<SlotBacklogEntry> backlog;  // newest first
  bool free_sprites_stored = false;
  SlotFreeSprite free_sprites[40];
};

// The variable blocks as they lie in memory (each pointer addresses the whole block).
struct SlotVariableView {
  int16_t* var_v = nullptr;   // 10000
  uint8_t* var_b = nullptr;   // 30000
  uint8_t* flag_f = nullptr;  // 1250
  int32_t* var_d = nullptr;   // 1000
  int32_t* var_r = nullptr;   // 1000
  int16_t* var_l = nullptr;   // 1000 (10 rows of 100)
  int32_t* sys_var = nullptr; // 1000
};
// A copy of the variable blocks, for reading a slot before anything in the engine changes.
struct SlotVariables {
  int16_t var_v[10000];
  uint8_t var_b[30000];
  uint8_t flag_f[1250];
  int32_t var_d[1000];
  int32_t var_r[1000];
  int16_t var_l[1000];
  int32_t sys_var[1000];
  SlotVariableView view() { return {var_v, var_b, flag_f, var_d, var_r, var_l, sys_var}; }
};

// The thumbnail size that the slot files of this game carry: W and H of the settings, or 0 x 0
// when either is 0 or negative, or when W·H passes the engine's picture cap (no thumbnail block).
void SlotThumbnailSize(int w, int h, int* out_w, int* out_h);
// 100018 + 4·W·H for the thumbnail size above.
int64_t SlotFileSize(int thumb_w, int thumb_h);
// "save%02d.sav" of a slot (0 is the system file, 100..200 have three digits).
std::string SlotFileName(int slot);

// The slot line: "%d/%02d/%02d %02d:%02d:%02d\n%s" with the chapter title ("0" is written as
// the empty text).
std::string FormatSlotLine(const DateTime& t, const std::string& chapter_title);

// Copies text and its NUL into the block at pos; bytes that would pass the block's end are left
// out. Returns the bytes the text takes (its length + 1), whether or not they all fit.
int PutCString(uint8_t* block, int block_size, int pos, const std::string& text);
// Reads one NUL-terminated text at pos and moves pos past the NUL. A text without a NUL before
// the end of the block runs to the end (pos then stands at the end); at or past the end it is "".
std::string GetCString(const uint8_t* block, int block_size, int& pos);

// Writes the header block (exactly 32768 bytes): the 114 fixed strings, then backlog entries,
// newest first, as long as an entry ends below 32768; N counts them. With free_sprites_stored
// the texts end below the check block, and the free-sprite block is written at the end (the
// check itself is ComposeSlotFile's, over the whole file).
void ComposeSlotHeader(const SlotHeaderRecord& header, uint8_t* block);
// Reads a header block of 32768 bytes. Entries are read while fewer than N (a negative N reads
// none) have been read, the position is below 32768 (below the free-sprite block when the block
// is there) and fewer than max_entries were kept.
void ParseSlotHeader(const uint8_t* block, SlotHeaderRecord& header, int max_entries);

// The whole slot file: header, thumbnail (thumb_w·thumb_h BGRA pixels, or zeros when thumb is
// null), the variable blocks, and with free_sprites_stored the check of the whole file. Before
// writing, the caller has put the save image into S.
std::string ComposeSlotFile(const SlotHeaderRecord& header, const uint8_t* thumb, int thumb_w, int thumb_h,
                            const SlotVariableView& vars);

enum SlotReadResult {
  SlotReadOk = 0,
  SlotReadWrongSize = 1,  // not 100018 + 4·W·H bytes: a damaged file
  SlotReadBadCheck = 2,   // it carries the check of the whole file and its bytes do not give it
};
// Takes a slot file image apart: the header block, and the seven variable blocks into vars (the
// first copy of S0..S499 in the L block is overwritten by the S block, as on load). Nothing is
// written unless the size is right and a check the file carries holds.
SlotReadResult ParseSlotFile(const uint8_t* data, size_t size, int thumb_w, int thumb_h, SlotHeaderRecord& header,
                             const SlotVariableView& vars, int max_backlog_entries);

// Nearest-neighbour sampling of a BGRA source into a w x h target with frac_bits fraction bits
// (8 for pictures, 4 for the screen capture): step x = source width << bits / w, step y likewise;
// target (x, y) takes source ((x · step x) >> bits, (y · step y) >> bits). Alpha is copied. A
// source of no pixels gives zeros.
void SampleThumbnail(const uint8_t* src, int src_w, int src_h, int src_pitch, int frac_bits, uint8_t* dst, int w,
                     int h);
