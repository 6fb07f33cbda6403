#include "screens/save_load.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "core/debug_log.h"
#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "extras/extras.h"
#include "extras/extras_draws.h"
#include "graphics/picture_cache.h"
#include "graphics/effect_objects.h"
#include "graphics/background.h"
#include "graphics/bg_animation.h"
#include "graphics/composer.h"
#include "screens/graphics_restore.h"
#include "graphics/transitions.h"
#include "graphics/message_layout.h"
#include "graphics/picture_loader.h"
#include "graphics/movie.h"
#include "graphics/scene_objects.h"
#include "graphics/sprites.h"
#include "graphics/text_page.h"
#include "graphics/text_window.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "screens/confirm_panel.h"
#include "screens/screens.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "sound/sound.h"
#include "screens/scene_reset.h"

std::string SaveFolder;
int32_t LatestSaveSlot;
int32_t LoadInProgress;
// SaveDisabled is kept by the window menu (window_menu.cpp), which sets it with the menu states.
uint8_t SystemFileReserved[kSysReservedSize];
std::string PendingSaveFailure;
int32_t AutoSaveFailureTold;
int32_t SystemFileFailureTold;

namespace {

SystemFileView live_system_view() {
  return {ReadTextBits, SeenCgBits, SystemFileReserved, FlagE, VarG, VarB + 20000};
}
SlotVariableView live_variable_view() { return {VarV, VarB, FlagF, VarD, VarR, &VarL[0][0], SysVar}; }

int layout(int index) { return EngineConfig.SaveScreenLayout[index]; }

// The save folder as an engine path ("save" in the current folder before boot sets it).
std::string save_folder() { return SaveFolder.empty() ? std::string("save") : SaveFolder; }

enum SystemFileState { SystemFileMissing, SystemFileUnreadable, SystemFileRead };

// The system file's bytes: the format's 78629 at most (anything past them is not the
// format's and is never read).
SystemFileState read_system_file(std::string& bytes) {
  bytes.clear();
  const std::string path = SlotFilePath(0);
  if (!file_exists(path)) return SystemFileMissing;
  return read_file_head(path, bytes, kSystemFileSize) == 0 ? SystemFileRead : SystemFileUnreadable;
}

// Who asked for a save: the player (a slot on the save screen, the quick save), whose every
// failed save is told, or the engine itself (the auto save, the system file), whose failures are
// told once a session, each kind on its own: a folder where every save fails says so once, not at
// every choice, and a failed auto save told to the player does not silence the system file's
// failure, nor the other way round.
enum SaveAsker { SaveAutomatic, SaveAskedByPlayer };

// The kind of save whose failure the waiting message tells.
enum SaveFailureKind { FailedPlayerSave, FailedAutoSave, FailedSystemFile };
SaveFailureKind g_pending_kind = FailedPlayerSave;

// "save\saveNN.sav": a save file as the game folder holds it.
std::string save_file_label(int slot) { return "save\\" + SlotFileName(slot); }

// A save file that could not be written: one line in the error log (echoed on standard error by
// varo-headless) naming the file and the system's reason, and the message for the player, shown by
// TellSaveFailure at the next frame without a panel.
void report_save_failure(int slot, SaveAsker asker) {
  const std::string reason = file_error_reason();
  const std::string line =
      utf8_to_sjis("セーブできませんでした: ") + save_file_label(slot) + (reason.empty() ? "" : " (" + reason + ")");
  AddDebugLine(1, line);
  EchoEngineError(line);
  // A slot's words stand before the system file's (a save whose both files failed says that it
  // was not made); the system file's failure then waits to be told on its own (at exit at the
  // latest).
  if (slot == 0) {
    if (SystemFileFailureTold == 0 && PendingSaveFailure.empty()) {
      PendingSaveFailure = SystemFileFailedMessage();
      g_pending_kind = FailedSystemFile;
    }
    return;
  }
  if (asker == SaveAutomatic && AutoSaveFailureTold != 0) return;
  PendingSaveFailure = SaveFailedMessage();
  g_pending_kind = asker == SaveAskedByPlayer ? FailedPlayerSave : FailedAutoSave;
}

// The waiting message was shown: its kind, if the engine's own, is not told again this session.
void mark_save_failure_told() {
  if (g_pending_kind == FailedAutoSave) AutoSaveFailureTold = 1;
  if (g_pending_kind == FailedSystemFile) SystemFileFailureTold = 1;
  PendingSaveFailure.clear();
  g_pending_kind = FailedPlayerSave;
}

// A line about a save file for the error log, which varo-headless also prints on standard error:
// what happened, the file as the game folder holds it, what is wrong with it.
void report_save_file_line(const std::string& sjis_words, int slot, const std::string& what) {
  const std::string line = sjis_words + ": " + save_file_label(slot) + (what.empty() ? "" : " (" + what + ")");
  AddDebugLine(1, line);
  EchoEngineError(line);
}

// What keeps the bytes of a system file from being used ("" when they can be).
std::string system_file_fault(SystemFileState state, const std::string& bytes) {
  if (state == SystemFileUnreadable) {
    const std::string reason = file_error_reason();
    return "cannot be read" + (reason.empty() ? std::string() : ": " + reason);
  }
  if (bytes.size() < static_cast<size_t>(kSysOffVarB))
    return "cut short: " + std::to_string(bytes.size()) + " of " + std::to_string(kSystemFileSize) +
           " bytes, and its checksum needs the first " + std::to_string(kSysOffVarB);
  if (!SystemFileImageUsable(bytes)) return "damaged: its checksum does not match its bytes";
  return std::string();
}

// Moves a system file that cannot be used out of the way under a name of its own in the save
// folder, "save00.sav.damaged-YYYYMMDD-HHMMSS" (then "-2", "-3", ... when taken): the player's
// file is never deleted nor overwritten, and progress goes on into a fresh file. The error log
// (and varo-headless's standard error) says what is wrong with it (fault) and where it went, or
// that it could not be moved. The aside name, or "" when the file could not be moved (the engine
// then leaves it and writes no system file).
std::string set_aside_system_file(const std::string& fault) {
  DateTime now;
  get_date_time(&now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, ".damaged-%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  const std::string path = SlotFilePath(0);
  for (int n = 1; n <= 1000; ++n) {
    const std::string aside = path + stamp + (n == 1 ? std::string() : "-" + std::to_string(n));
    if (file_exists(aside) || folder_exists(aside)) continue;
    if (rename_file(path, aside) == 0) {
      const size_t sep = aside.find_last_of('\\');
      const std::string name = sep == std::string::npos ? aside : aside.substr(sep + 1);
      report_save_file_line(utf8_to_sjis("共通セーブデータを使えないため移しました"), 0,
                            fault + "; moved aside as save\\" + name);
      return name;
    }
    if (!file_exists(path)) break;
  }
  const std::string reason = file_error_reason();
  report_save_file_line(utf8_to_sjis("共通セーブデータを使えず、移すこともできません"), 0,
                        fault + (reason.empty() ? std::string() : "; " + reason));
  return std::string();
}

// Writes the system file: the previous file's content with the four mark blocks ORed in
// (merge) or copied over. A file there that cannot be used is moved aside first; one that can be
// neither used nor moved is left alone (nothing written, 1). A failure is reported.
int write_system_file(bool merge) {
  std::string previous;
  const SystemFileState state = read_system_file(previous);
  if (const std::string fault = state == SystemFileMissing ? std::string() : system_file_fault(state, previous);
      !fault.empty()) {
    if (set_aside_system_file(fault).empty()) {
      report_save_failure(0, SaveAutomatic);
      return 1;
    }
    previous.clear();
  }
  const std::string image = ComposeSystemFileImage(previous, live_system_view(), merge);
  if (write_file_atomic(SlotFilePath(0), image) != 0) {
    report_save_failure(0, SaveAutomatic);
    return 1;
  }
  return 0;
}

void apply_missing_system_file() {
  std::memset(ReadTextBits, 0, sizeof ReadTextBits);
  std::memset(SeenCgBits, 0, sizeof SeenCgBits);
  std::memset(SystemFileReserved, 0, sizeof SystemFileReserved);
  std::memset(FlagE, 0, sizeof FlagE);
  std::memset(VarG, 0, sizeof VarG);
  const int32_t* d = EngineConfig.UserSettingDefaults;
  VarG[66] = d[UsdRightClickAction];
  VarG[63] = d[UsdVoiceContinues];
  VarG[54] = d[UsdReadTextColour];
  VarG[55] = d[UsdKeepSkip];
  VarG[56] = d[UsdWheelBacklog];
  VarG[57] = d[UsdSoundGlobal];
  VarG[67] = d[UsdWindowOpacity];
  VarG[48] = d[UsdTintRed];
  VarG[47] = d[UsdTintGreen];
  VarG[46] = d[UsdTintBlue];
  VarG[69] = d[UsdAutoSpeed];
  VarG[58] = d[UsdTextSpeed];
  VarG[65] = d[UsdSkipPolicy];
}

// The system file at boot. A file that cannot be used (unreadable, a bad checksum, too short to
// hold its checksummed part) is moved aside (the player is told once: the next start finds no
// such file) and the engine starts as with a missing file, with the settings' defaults; progress
// is then saved into a fresh file. A file cut inside its last block (the B variables outside the
// checksum) holds the player's progress and is used: the error log says how much was missing.
// Bytes past the format are not read; the error log says they are there (the next write leaves
// them out). Each of these lines goes to varo-headless's standard error too.
int load_system_file() {
  std::string bytes;
  const SystemFileState state = read_system_file(bytes);
  if (state == SystemFileMissing) {
    apply_missing_system_file();
    return 1;
  }
  const std::string fault = system_file_fault(state, bytes);
  if (fault.empty() && ApplySystemFileImage(bytes, live_system_view()) == SystemFileApplied) {
    if (bytes.size() < static_cast<size_t>(kSystemFileSize)) {
      const int first_b = 20000 + static_cast<int>(bytes.size()) - kSysOffVarB;
      report_save_file_line(utf8_to_sjis("共通セーブデータの終わりが欠けています"), 0,
                            "cut short: " + std::to_string(bytes.size()) + " of " + std::to_string(kSystemFileSize) +
                                " bytes, " + std::to_string(kSystemFileSize - static_cast<int>(bytes.size())) +
                                " missing; B" + std::to_string(first_b) + "..B29999 read as 0");
    } else if (const int64_t size = get_file_size(SlotFilePath(0)); size > kSystemFileSize) {
      report_save_file_line(utf8_to_sjis("共通セーブデータの後ろに余分なバイトがあります"), 0,
                            "damaged: " + std::to_string(size) + " bytes where the file has " +
                                std::to_string(kSystemFileSize) + "; the bytes past them are not read");
    }
    return 0;
  }
  apply_missing_system_file();
  const std::string aside = set_aside_system_file(fault.empty() ? "damaged" : fault);
  if (!aside.empty()) ShowMessageAndWait(DamagedSystemFileMessage(aside));
  return 1;
}

// ---- The slot header -------------------------------------------------------------------

std::string join_page_lines() {
  std::string out;
  for (size_t i = 0; i < PageLines.size(); ++i) {
    if (i) out += '\n';
    out += PageLines[i];
  }
  return out;
}

std::vector<std::string> split_page_text(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// The header of a save from the engine's tables.
void build_header(SlotHeaderRecord& h) {
  DateTime now;
  get_date_time(&now);
  h.fixed[SsSlotLine] = FormatSlotLine(now, EngineConfig.ChapterTitle);
  h.fixed[SsScriptName] = ScriptNames[0];
  for (int i = 0; i < kSlotCallNameCount; ++i) h.fixed[SsCallNames + i] = CallStackNames[i];
  h.fixed[SsBgName] = BgName;
  h.fixed[SsOverlayName] = OverlayName;
  h.fixed[SsMaskName] = MaskImageName;
  const int sprites = std::min<int>(kSlotSpriteNameCount, static_cast<int>(std::size(SpriteNames)));
  for (int i = 0; i < sprites; ++i) h.fixed[SsSpriteNames + i] = SpriteNames[i];
  for (int i = 0; i < kSlotObjectNameCount && i < kLayerObjects; ++i) h.fixed[SsObjectNames + i] = ObjectNames[i];
  for (int i = 0; i < kSlotManpuCount && i < kManpuSlots; ++i) {
    h.fixed[SsManpuNames + i] = ManpuNames[i];
    h.fixed[SsManpuPrevNames + i] = ManpuPrevNames[i];
  }
  h.fixed[SsSpeakerName] = SpeakerName;
  h.fixed[SsLastVoiceName] = LastVoiceName;
  h.fixed[SsThumbName] = SaveThumbName;
  h.fixed[SsPageText] = join_page_lines();
  for (int i = 0; i < kSlotSpareNameCount; ++i) h.fixed[SsSpareNames + i] = EngineConfig.SpareNames[i];
  h.fixed[SsChapterTitle] = EngineConfig.ChapterTitle;
  h.fixed[SsFaceName] = FaceName;
  h.fixed[SsWindowImageName] = WindowImageName;
  h.fixed[SsPageSpeakerName] = PageSpeakerName;
  h.fixed[SsPageVoiceNames] = PageVoiceNames;
  h.fixed[SsBgAnimName] = BgAnimName;
  h.fixed[SsLoopVoiceName] = LoopVoiceName;
  h.fixed[SsLoopSeName] = LoopSeName;  // the loop effect of channel 0
  // The free sprites' places, kept apart from the standing layout cells.
  h.free_sprites_stored = true;
  for (int s = 0; s < kSlotSpriteNameCount && s < kSpriteSlots; ++s) {
    SlotFreeSprite& f = h.free_sprites[s];
    f.placed = FreeSpritePlaced[s] != 0;
    f.char_x = FreeSpritePositions[s].x;
    f.char_y = FreeSpritePositions[s].y;
    f.x = SpritePosition[s].x;
    f.y = SpritePosition[s].y;
    f.alpha = SpriteAlpha[s];
    f.zoom = SpriteZoom[s];
  }
  const size_t n = std::min({BacklogSpriteList.size(), BacklogSceneList.size(), BacklogVoiceList.size(),
                             BacklogTextList.size()});
  h.backlog.clear();
  h.backlog.reserve(n);
  for (size_t k = n; k-- > 0;)
    h.backlog.push_back({BacklogSpriteList[k], BacklogSceneList[k], BacklogVoiceList[k], BacklogTextList[k]});
}

// The engine state that rides in the S block, copied into the live cells.
void copy_save_image_into_s() {
  SysVar[S_TextCursorColumn] = TextCursor.column;
  SysVar[S_TextCursorLine] = TextCursor.line;
  SysVar[S_CallDepth] = CallDepth;
  SysVar[S_BlockDepthCopy] = BlockDepth - ((GameMode == 2 || GameMode == 3) ? 1 : 0);
  SysVar[S_NamePlateStateCopy] = NamePlateState;
  SysVar[S_GameModeCopy] = GameMode;
  SysVar[S_WaitStateCopy] = WaitState;
  SysVar[S_SpriteCountCopy] = SpriteCount;
  for (int i = 0; i < 10; ++i) {
    SysVar[S_CallStackReserved + i] = CallStackReserved[i];
    SysVar[S_CallReturnOffsetsCopy + i] = CallReturnOffsets[i];
    SysVar[S_CallBlockDepthsCopy + i] = CallBlockDepths[i];
    SysVar[S_BlockBreakTargetsCopy + i] = BlockBreakTargets[i];
  }
  SysVar[S_SourceLine] = ScriptLine[0];
}

// Samples a soft image into the thumbnail; false when the image has no pixels.
bool sample_soft_image(int image, int frac_bits, uint8_t* dst, int w, int h) {
  int sw = 0, sh = 0;
  if (image < 0 || get_soft_image_size(image, &sw, &sh) != 0) return false;
  const uint8_t* px = get_soft_image_pixels(image);
  if (!px) return false;
  SampleThumbnail(px, sw, sh, get_soft_image_pitch(image), frac_bits, dst, w, h);
  return true;
}

bool sample_picture(const std::string& name, uint8_t* dst, int w, int h) {
  const int image = LoadImageByName(name);
  if (image < 0) return false;
  const bool ok = sample_soft_image(image, 8, dst, w, h);
  delete_soft_image(image);
  return ok;
}

// The thumbnail: "thm1_" + the background's name, else the SAVE_THMB picture, else the screen
// capture (a SAVE_THMB picture that cannot be loaded falls back to the capture as well).
void build_thumbnail(std::vector<uint8_t>& px, int w, int h) {
  px.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  if (px.empty()) return;
  const std::string thm = "thm1_" + BgName;
  if (!BgName.empty() && ImageExists(thm) && sample_picture(thm, px.data(), w, h)) return;
  if (!SaveThumbName.empty() && sample_picture(SaveThumbName, px.data(), w, h)) return;
  if (ScreenCaptureImage < 0) CaptureScreen();
  sample_soft_image(ScreenCaptureImage, 4, px.data(), w, h);
}

// The slot file of a save from the engine's tables (the save image goes into S first).
std::string compose_slot_file() {
  SlotHeaderRecord header;
  build_header(header);
  copy_save_image_into_s();
  int w = 0, h = 0;
  SlotThumbnailSize(layout(SlThumbWidth), layout(SlThumbHeight), &w, &h);
  std::vector<uint8_t> thumb;
  build_thumbnail(thumb, w, h);
  return ComposeSlotFile(header, thumb.empty() ? nullptr : thumb.data(), w, h, live_variable_view());
}

struct FileMove {
  std::string from, to;
};

// Moves the files of a rotation page up by one slot so that its first slot is free: the lowest
// missing slot is the end of the shift; when all are there the last one is set aside under a
// temporary name (which the next start removes when a crash leaves it) until the new save has its
// place (its engine path in set_aside). Every move made is added to moves, for the caller to undo.
// 0 when done, else the slot whose file could not be moved.
int shift_page(int first, std::vector<FileMove>& moves, std::string& set_aside) {
  const int n = RotationSlotCount();
  int gap = 0;
  for (int k = first; k < first + n; ++k)
    if (!file_exists(SlotFilePath(k))) {
      gap = k;
      break;
    }
  if (gap == 0) {
    gap = first + n - 1;
    std::string aside;
    if (move_file_aside(SlotFilePath(gap), aside) != 0) return gap;
    set_aside = save_folder() + "\\" + aside;
    moves.push_back({SlotFilePath(gap), set_aside});
  }
  for (int k = gap; k > first; --k) {
    if (rename_file(SlotFilePath(k - 1), SlotFilePath(k)) != 0) return k - 1;
    moves.push_back({SlotFilePath(k - 1), SlotFilePath(k)});
  }
  return 0;
}

// The new save of a rotation page, written so that a save that fails moves no save: its file is
// written whole and synced under a temporary name first; only then do the page's files move one
// slot on (the oldest of a full page waiting under a temporary name) and the new file take the
// first slot, after which the oldest is deleted. A failure at any step puts every moved file
// back. The first slot's name takes the new file itself: a symbolic link there moves on with the
// others, still naming the save it named. 0 saved, 1 failed (reported).
int write_rotation_save(int first, const std::string& file, SaveAsker asker) {
  const int h = file_open_write(SlotFilePath(first), PATH_OWN_NAME);
  if (h < 0 || file_write(h, file.data(), static_cast<int64_t>(file.size())) != static_cast<int64_t>(file.size()) ||
      file_sync(h) != 0) {
    report_save_failure(first, asker);
    if (h >= 0) file_discard(h);
    return 1;
  }
  std::vector<FileMove> moves;
  std::string set_aside;
  const int stuck = shift_page(first, moves, set_aside);
  const bool saved = stuck == 0 && file_close(h) == 0;
  if (!saved) {
    report_save_failure(stuck != 0 ? stuck : first, asker);
    if (stuck != 0) file_discard(h);
    for (auto m = moves.rbegin(); m != moves.rend(); ++m) rename_file(m->to, m->from);
    return 1;
  }
  // The oldest save of a full page is dropped now that the new one is in place.
  if (!set_aside.empty()) delete_file(set_aside);
  return 0;
}

// SaveGame's refusals: a slot outside 0..200, a slot while no game runs (S1 is not 1), any save
// while an effect-object wait is pending.
bool save_refused(int slot) {
  if (slot < 0 || slot > kSlotMax) return true;
  if (slot >= 1 && SysVar[S_PlayState] != 1) return true;
  return EffectObjectWait != 0;
}

// ---- Loading a slot ----------------------------------------------------------------------

bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The engine state of a slot's S block, checked before anything is restored from it: the first
// cell out of its range, or -1 when every cell holds a value the engine can take.
int saved_state_fault(const int32_t* s) {
  struct Cell {
    int index;
    int32_t lo, hi;
  };
  const Cell cells[] = {
      // A slot is only ever written while a game runs (S1 = 1).
      {S_PlayState, 1, 1},
      {S_CallDepth, 0, kCallStackDepth},
      {S_BlockDepthCopy, 0, kMaxBlockDepth - 1},
      {S_LastInstructionOffset, 0, kScriptCodeCapacity},
      {S_TextWindowStyle, -1, 2},
      {S_NamePlateStateCopy, 0, 2},
      {S_SpriteCountCopy, -1, kSpriteSlots},
      {S_TextCursorColumn, 0, 32767},
      {S_TextCursorLine, 0, 32767},
  };
  for (const Cell& c : cells)
    if (!in_range(s[c.index], c.lo, c.hi)) return c.index;
  for (int i = 0; i < 10; ++i) {
    if (!in_range(s[S_CallReturnOffsetsCopy + i], 0, kScriptCodeCapacity)) return S_CallReturnOffsetsCopy + i;
    if (!in_range(s[S_CallBlockDepthsCopy + i], 0, kMaxBlockDepth - 1)) return S_CallBlockDepthsCopy + i;
    if (!in_range(s[S_BlockBreakTargetsCopy + i], 0, kScriptCodeCapacity)) return S_BlockBreakTargetsCopy + i;
  }
  return -1;
}

// Why the main script a slot names cannot be loaded (checked before the scene is cleared), or ""
// when it can.
std::string script_fault(const std::string& name) {
  if (name.empty()) return "it names no script";
  const std::string want = sjis_upper(name);
  for (int a = 2; a >= 0; --a) {
    const ArchiveSlot& slot = ScriptArchiveTable[a];
    const int index = FindArchiveMember(slot, want);
    if (index < 0) continue;
    if (ArchiveMemberPastEnd(slot, index)) return "its script " + name + " " + DescribeArchiveMemberPastEnd(slot, index);
    std::string bytes;
    ParsedCompiledImage parsed;
    if (!ReadArchiveMember(slot, index, bytes)) return "its script " + name + " cannot be read";
    if (!ParseCompiledImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), parsed))
      return "its script " + name + " " + DescribeScriptMemberFault(name);
    return std::string();
  }
  if (const std::string words = DescribeUnlistedMember(ScriptArchiveTable, 3); !words.empty())
    return "its script " + name + ": " + words;
  return "its script " + name + " is not in the script archives";
}

// The source line of the record starting at offset of the main script, or -1 when no record
// of the loaded code starts there.
int record_line_at(int32_t offset) {
  int32_t pos = 0;
  const int32_t size = ScriptCodeSize[0];
  while (pos + kRecordHeaderSize + 1 <= size) {
    if (pos == offset) return static_cast<uint16_t>(ScriptCode[0][pos] | ScriptCode[0][pos + 1] << 8);
    const int len = ScriptCode[0][pos + 2];
    if (len == 0 || pos > offset) return -1;
    pos += kRecordHeaderSize + len;
  }
  return -1;
}

// A slot that cannot be loaded: one line in the error log (echoed by varo-headless on standard
// error) naming the file and what is wrong with it, and the message for the player. Nothing of the
// game changes.
void refuse_damaged_slot(int slot, const std::string& what) {
  report_save_file_line(utf8_to_sjis("ロードできませんでした"), slot, what);
  ShowMessageAndWait(DamagedSlotMessage());
}

// What keeps a slot file of the right size from being read whole: the system's reason.
std::string read_fault() {
  const int error = errno;
  return error != 0 ? std::string(std::strerror(error)) : std::string("it cannot be read");
}

int load_slot(int slot) {
  // 1.-2.
  if (GameMode == 5) CloseViewer();
  const std::string path = SlotFilePath(slot);
  if (!file_exists(path)) return 1;

  // Read and check the whole file before the scene is touched: a damaged file is refused and
  // stays on disk.
  int thumb_w = 0, thumb_h = 0;
  SlotThumbnailSize(layout(SlThumbWidth), layout(SlThumbHeight), &thumb_w, &thumb_h);
  const int64_t expected = SlotFileSize(thumb_w, thumb_h);
  const int64_t size = get_file_size(path);
  if (size >= 0 && size < expected) {
    refuse_damaged_slot(slot, "cut short: " + std::to_string(size) + " of " + std::to_string(expected) + " bytes");
    return 1;
  }
  if (size > expected) {
    refuse_damaged_slot(slot, "damaged: " + std::to_string(size) + " bytes where a slot has " +
                                  std::to_string(expected));
    return 1;
  }
  std::string bytes;
  std::unique_ptr<SlotVariables> staged(new (std::nothrow) SlotVariables);
  if (!staged) {
    refuse_damaged_slot(slot, "out of memory");
    return 1;
  }
  SlotHeaderRecord header;
  errno = 0;
  if (read_whole_file(path, bytes, PATH_ENGINE, expected) != 0) {
    refuse_damaged_slot(slot, "cannot be read: " + read_fault());
    return 1;
  }
  const SlotReadResult read = ParseSlotFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), thumb_w,
                                            thumb_h, header, staged->view(), BacklogMax);
  if (read == SlotReadBadCheck) {
    refuse_damaged_slot(slot, "damaged: its checksum does not match its bytes");
    return 1;
  }
  if (read != SlotReadOk) {
    // The file changed between its size and its read.
    refuse_damaged_slot(slot, "damaged: " + std::to_string(bytes.size()) + " bytes where a slot has " +
                                  std::to_string(expected));
    return 1;
  }
  if (const int cell = saved_state_fault(staged->sys_var); cell >= 0) {
    refuse_damaged_slot(slot, "damaged: a saved engine state out of range: S" + std::to_string(cell) + " = " +
                                  std::to_string(staged->sys_var[cell]));
    return 1;
  }
  if (const std::string fault = script_fault(header.fixed[SsScriptName]); !fault.empty()) {
    refuse_damaged_slot(slot, fault);
    return 1;
  }
  bytes.clear();
  bytes.shrink_to_fit();
  const int32_t* s = staged->sys_var;

  // 3. The scene is cleared.
  DeleteObject(-1);
  DeleteFreeSprite(-1);
  ReleaseSceneResources(0);
  RestoreAllGraphics(0);
  ResetScene();

  // 5.-7. The variables, with B20000..B29999 and S6 kept as they were.
  std::unique_ptr<uint8_t[]> kept_b(new (std::nothrow) uint8_t[10000]);
  if (kept_b) std::memcpy(kept_b.get(), VarB + 20000, 10000);
  const int32_t kept_s6 = SysVar[S_CustomNamesFlag];
  std::memcpy(VarV, staged->var_v, sizeof VarV);
  std::memcpy(VarB, staged->var_b, sizeof VarB);
  std::memcpy(FlagF, staged->flag_f, sizeof FlagF);
  std::memcpy(VarD, staged->var_d, sizeof VarD);
  std::memcpy(VarR, staged->var_r, sizeof VarR);
  std::memcpy(&VarL[0][0], staged->var_l, sizeof VarL);
  std::memcpy(SysVar, staged->sys_var, sizeof SysVar);
  LoadInProgress = 1;
  SysVar[S_CustomNamesFlag] = kept_s6;
  if (kept_b) std::memcpy(VarB + 20000, kept_b.get(), 10000);

  // 8. The names of the header (the slot line serves the slot list only).
  const std::string* f = header.fixed;
  ScriptNames[0] = f[SsScriptName];
  for (int i = 0; i < kSlotCallNameCount; ++i) CallStackNames[i] = f[SsCallNames + i];
  BgName = f[SsBgName];
  OverlayName = f[SsOverlayName];
  MaskImageName = f[SsMaskName];
  const int sprites = std::min<int>(kSlotSpriteNameCount, static_cast<int>(std::size(SpriteNames)));
  for (int i = 0; i < sprites; ++i) SpriteNames[i] = f[SsSpriteNames + i];
  SpeakerName = f[SsSpeakerName];
  LastVoiceName = f[SsLastVoiceName];
  SaveThumbName = f[SsThumbName];
  PageLines = split_page_text(f[SsPageText]);
  for (int i = 0; i < kSlotSpareNameCount; ++i) EngineConfig.SpareNames[i] = f[SsSpareNames + i];
  EngineConfig.ChapterTitle = f[SsChapterTitle];
  FaceName = f[SsFaceName];
  WindowImageName = f[SsWindowImageName];
  PageSpeakerName = f[SsPageSpeakerName];
  PageVoiceNames = f[SsPageVoiceNames];
  BgAnimName = f[SsBgAnimName];
  LoopVoiceName = f[SsLoopVoiceName];
  // The layer objects' names go back now, their pictures with step 14; the effect-object slots
  // are emptied before step 13 starts the saved ones again.
  for (int i = 0; i < kSlotObjectNameCount && i < kLayerObjects; ++i) ObjectNames[i] = f[SsObjectNames + i];
  ResetAllManpuSlots();

  // 9.-10.
  TitleMode = 0;
  BacklogSpriteList.clear();
  BacklogSceneList.clear();
  BacklogVoiceList.clear();
  BacklogTextList.clear();
  for (auto e = header.backlog.rbegin(); e != header.backlog.rend(); ++e) {
    BacklogSpriteList.push_back(e->sprite);
    BacklogSceneList.push_back(e->scene);
    BacklogVoiceList.push_back(e->voice);
    BacklogTextList.push_back(e->text);
  }

  // 11. Background and overlay.
  if (!f[SsBgAnimName].empty())
    StartBgAnimation(f[SsBgAnimName]);
  else
    SetBackground(f[SsBgName], -1);
  SetOverlay(f[SsOverlayName], -1);

  // 12. Sprites. The free sprites' places come from the header; a save written before the
  // header carried them shows every named slot as a free sprite, slots 0..14 at the places of
  // their S cells, as it always did.
  // Places from the file are kept within +-kDefinitionCoordLimit: CHAR and POS_SPR give 16-bit
  // places, moved by at most half a picture side, and the drawing adds offsets to them.
  auto place = [](int32_t v) { return std::clamp<int32_t>(v, -kDefinitionCoordLimit, kDefinitionCoordLimit); };
  SpriteCount = s[S_SpriteCountCopy];
  for (int i = 0; i < kSlotSpriteNameCount && i < kSpriteSlots; ++i) {
    const SlotFreeSprite& fs = header.free_sprites[i];
    if (header.free_sprites_stored) {
      FreeSpritePlaced[i] = fs.placed ? 1 : 0;
      FreeSpritePositions[i] = {place(fs.char_x), place(fs.char_y)};
    } else {
      FreeSpritePlaced[i] = SpriteNames[i].empty() ? 0 : 1;
      if (i < kFreeSpriteCellSlots) FreeSpritePositions[i] = {s[S_SpriteLayoutX + i], s[S_SpriteLayoutY + i]};
    }
  }
  if (SpriteCount == -1) {
    ReloadFreeSprites();
    // Then what POS_SPR, TRANS_SPR and ZOOM_SPR gave them, within the commands' ranges.
    for (int i = 0; header.free_sprites_stored && i < kSlotSpriteNameCount && i < kSpriteSlots; ++i) {
      const SlotFreeSprite& fs = header.free_sprites[i];
      if (!FreeSpritePlaced[i] || SpritePartList[i][0] == -1) continue;
      SpritePosition[i] = {place(fs.x), place(fs.y)};
      SpriteAlpha[i] = std::clamp<int32_t>(fs.alpha, 0, 255);
      SpriteZoom[i] = std::clamp<int32_t>(fs.zoom, INT16_MIN, INT16_MAX);
    }
  } else {
    int32_t layout_cells[100];
    std::memcpy(layout_cells, SysVar + 50, sizeof layout_cells);
    SetSprites(-1);
    std::memcpy(SysVar + 50, layout_cells, sizeof layout_cells);
  }

  // 13. Effect objects.
  for (int i = 0; i < kSlotManpuCount; ++i) {
    const std::string& name = f[SsManpuNames + i];
    const std::string& prev = f[SsManpuPrevNames + i];
    if (name.empty()) continue;
    if (prev != name) StartManpu(prev, i, 1);
    StartManpu(name, i, 1);
  }

  // 14. Layer objects, from their names.
  ReloadObjects();

  // 15. The window style, with its parts loaded again.
  const int style = SysVar[S_TextWindowStyle] < 0 ? 0 : SysVar[S_TextWindowStyle];
  SysVar[S_TextWindowStyle] = -1;
  SetWindowStyle(style);

  // 16. Face.
  if (!f[SsFaceName].empty()) {
    SetFace(f[SsFaceName], 0);
  } else {
    FaceState.part_count = 0;
    if (EngineConfig.FaceState[4] != 0 && EngineConfig.TextWindowLayout[0] > 0)
      SysVar[190] = EngineConfig.TextWindowLayout[8] / EngineConfig.TextWindowLayout[0] - 1;
  }

  // 17. The script position. A script changed since the save moves to the saved line.
  RunOnCount = 0;
  CallDepth = s[S_CallDepth];
  const bool script_loaded = LoadScript(ScriptNames[0], 0) == 0;
  ResetDebugSourceList();
  CallDepth = s[S_CallDepth];
  BlockDepth = s[S_BlockDepthCopy];
  ScriptOffset[0] = s[S_LastInstructionOffset];
  const int saved_line = s[S_SourceLine];
  const int line_there = record_line_at(ScriptOffset[0]);
  if (line_there < 0 || (saved_line != 0 && line_there != saved_line)) SeekMainScriptToLine(saved_line + 1);

  // 18.-19.
  NamePlateState = s[S_NamePlateStateCopy];
  WaitState = 0;
  GameMode = script_loaded ? 1 : 0;  // never run a saved position in another script
  SpriteCount = s[S_SpriteCountCopy];
  AutoWait = 0;
  TypingState = 0;
  for (int i = 0; i < 10; ++i) {
    CallStackReserved[i] = s[S_CallStackReserved + i];
    CallReturnOffsets[i] = s[S_CallReturnOffsetsCopy + i];
    CallBlockDepths[i] = s[S_CallBlockDepthsCopy + i];
    BlockBreakTargets[i] = s[S_BlockBreakTargetsCopy + i];
  }

  // 20.-21. The sounds of the save: its music (S808, read before anything stops it: stopping
  // the music clears the cell), the loop effect of channel 0 and the loop voice, each from its
  // beginning. The units' own operations get the header's texts, never the tables they may
  // clear first.
  TitleHookReload();
  RestoreSounds(SysVar[S_CurrentBgmNumber], f[SsLoopSeName], f[SsLoopVoiceName]);

  // 22. The page shown again at once, with the name plate.
  const int colour = VarG[G_ReadTextColourOn] ? SysVar[S_TextColours + 1] : SysVar[S_TextColours];
  const std::vector<std::string> page = PageLines;
  ShowTextPageInstant(colour, page);
  if (!f[SsSpeakerName].empty()) ShowNamePlate(f[SsSpeakerName], colour);

  // 24.
  TextCursor.column = SysVar[S_TextCursorColumn];
  TextCursor.line = SysVar[S_TextCursorLine];

  // 25.-27. A slot is only ever written after the script set its save rules, and the saved S0
  // is back: the menu bar and the quick save follow it at once, also when the game was loaded
  // from a title that never set rules of its own.
  JustLoaded = 1;
  ScriptMenuReady = 1;
  UpdateMenuItemStates(0);
  StartTransition(15);
  SetMaskImage(f[SsMaskName]);
  LoadInProgress = 0;
  return 0;
}

}  // namespace

const std::string& SaveFailedMessage() {
  static const std::string text = utf8_to_sjis("セーブできませんでした");
  return text;
}

const std::string& SlotDeleteFailedMessage() {
  static const std::string text = utf8_to_sjis("削除できませんでした");
  return text;
}

const std::string& SystemFileFailedMessage() {
  static const std::string text = utf8_to_sjis("既読と設定を保存できませんでした");
  return text;
}

bool TellSaveFailure() {
  if (PendingSaveFailure.empty() || ConfirmKind != 0) return false;
  OpenConfirmPanel(PendingSaveFailure, CpCantSave);
  if (ConfirmKind != CpCantSave) return false;  // no panel now (a movie plays): the next frame tries again
  mark_save_failure_told();
  return true;
}

void TellSaveFailureAtExit() {
  if (PendingSaveFailure.empty()) return;
  const std::string text = PendingSaveFailure;
  mark_save_failure_told();
  // Whatever ended the game (the menu, the script, the window's close): the message waits for a
  // key or a click, and a close of the window while it shows ends it.
  take_window_close();
  ShowMessageAndWait(text);
}

void ReportSlotWriteFailure(int slot) { report_save_failure(slot, SaveAskedByPlayer); }

void ReportSlotDeleteFailure(int slot) {
  const std::string reason = file_error_reason();
  report_save_file_line(SlotDeleteFailedMessage(), slot, reason);
  PendingSaveFailure = SlotDeleteFailedMessage();
  g_pending_kind = FailedPlayerSave;
}

const std::string& DamagedSlotMessage() {
  static const std::string text = utf8_to_sjis("セーブデータが壊れているため、ロードできませんでした。");
  return text;
}

std::string DamagedSystemFileMessage(const std::string& aside_name) {
  return utf8_to_sjis("共通セーブデータが壊れていたため、\n") + aside_name +
         utf8_to_sjis(" として残しました。\n既読や設定は新しいファイルに保存します。");
}

static bool is_save_file_name(std::string_view name) {
  // "save%02d.sav" of the slots 0..200, in any letter case.
  if (name.size() < 10 || name.size() > 11) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string folded(name);
  for (char& c : folded) c = lower(c);
  if (folded.compare(0, 4, "save") != 0 || folded.compare(folded.size() - 4, 4, ".sav") != 0) return false;
  int slot = 0;
  for (size_t i = 4; i + 4 < folded.size(); ++i) {
    if (folded[i] < '0' || folded[i] > '9') return false;
    slot = slot * 10 + (folded[i] - '0');
  }
  return slot <= kSlotMax && SlotFileName(slot) == folded;
}

int RemoveInterruptedSaves() { return remove_leftover_temp_files(save_folder(), is_save_file_name); }

std::string SlotFilePath(int slot) { return save_folder() + "\\" + SlotFileName(slot); }

int SlotsPerPage() {
  const int columns = layout(SlColumns) > 0 ? layout(SlColumns) : 2;
  const int rows = layout(SlRows) > 0 ? layout(SlRows) : 5;
  return columns * rows;
}

int RotationSlotCount() { return std::min(10, SlotsPerPage()); }

int FirstSlotOfPage(int page) {
  if (page <= 0) return 0;
  const int64_t first = static_cast<int64_t>(page - 1) * SlotsPerPage() + 1;
  if (first + RotationSlotCount() - 1 > kSlotMax) return 0;
  return static_cast<int>(first);
}

int SaveGame(int slot) {
  // 1. Refusals.
  if (save_refused(slot)) return 1;
  // 3.-4. The system file, marks merged.
  const int system_result = write_system_file(true);
  if (slot == 0) return system_result;
  // 5.-7. The slot file.
  if (write_file_atomic(SlotFilePath(slot), compose_slot_file()) != 0) {
    report_save_failure(slot, SaveAskedByPlayer);
    return 1;
  }
  // 2. The last manual save, named only once its file is on disk.
  const int page = (slot - 1) / SlotsPerPage();
  if (page + 1 != layout(SlQuickSavePage) && page + 1 != layout(SlAutoSavePage)) {
    LatestSaveSlot = slot;
    WriteGameRegistryInt("LATEST_SAVE", slot);
    WriteGameRegistryInt("LATEST_SAVE_PAGE", page);
  }
  return 0;
}

void SaveSystemFile() { write_system_file(false); }

int LoadGame(int slot) {
  if (slot == 0) return load_system_file();
  if (slot < kSlotMin || slot > kSlotMax) return 1;
  return load_slot(slot);
}

void AutoSave() {
  if (SysVar[S_PlayState] == 0 || SysVar[S_SaveLockLevel] > 0 || JustLoaded != 0 || LoadInProgress != 0) return;
  const int first = FirstSlotOfPage(layout(SlAutoSavePage));
  if (first == 0 || save_refused(first)) return;
  CaptureScreen();
  write_system_file(true);
  write_rotation_save(first, compose_slot_file(), SaveAutomatic);
}

int QuickSave() {
  if (SysVar[S_SaveLockLevel] != 0 || SaveDisabled != 0) return 1;
  const int first = FirstSlotOfPage(layout(SlQuickSavePage));
  if (first == 0 || save_refused(first)) return 1;
  CaptureScreen();
  write_system_file(true);
  return write_rotation_save(first, compose_slot_file(), SaveAskedByPlayer);
}

void QuickLoad() {
  const int first = FirstSlotOfPage(layout(SlQuickSavePage));
  if (first != 0) LoadGame(first);
}

void CheckNoSaveFiles() {
  int found = 0;
  for (int slot = kSlotMin; slot <= kSlotMax && !found; ++slot) found = file_exists(SlotFilePath(slot)) ? 1 : 0;
  SysVar[S_NoSaveFiles] = found ? 0 : 1;
}

void ResetSaveLoadState() {
  SaveFolder.clear();
  LatestSaveSlot = 0;
  LoadInProgress = 0;
  PendingSaveFailure.clear();
  g_pending_kind = FailedPlayerSave;
  AutoSaveFailureTold = 0;
  SystemFileFailureTold = 0;
  std::memset(SystemFileReserved, 0, sizeof SystemFileReserved);
}
