// The volume model: the volume of each sound type in type mode and slot mode, the master and
// focus scaling, the refusal rules of the starters, the voice filters and per-character volume
// factors, the blocking fade-out, and the sound set-up at boot.
#include <algorithm>

#include "core/debug_log.h"
#include "core/engine_config.h"
#include "core/kit_archive_layer.h"
#include "core/mode_cells.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/sound.h"
#include "script/script_cells.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "sound/sound.h"

int32_t SoundActive = 0;
uint8_t SoundReady = 0;
SoundHandleTable SoundHandles;
int32_t VoiceFactor = 256;
int32_t LoopVoiceFactor = 256;
int32_t VoiceSuppressed = 0;
SystemSeRecord SystemSeVoices;
int32_t SoundCache[kSoundCacheSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
LoopSeFade LoopSeFades[kLoopSeChannels];
int32_t LoopSeCrossSide = 0;
std::string LoopSeName;
BgmFadeRecord BgmFade;

namespace {

int g(int i) { return (i >= 0 && i < kVarGCount) ? VarG[i] : 0; }

// Slot of a sound type in slot mode, -1 when the "_system" file gave none that fits.
int slot_of(int type) {
  if (type < 0 || type > 6) return -1;
  int s = VolumeSlotOfType[type];
  return (s >= 0 && s <= 9) ? s : -1;
}

bool slot_muted(int type) {
  int s = slot_of(type);
  return s >= 0 && ((static_cast<uint32_t>(g(G_SlotMuteBits)) >> s) & 1u) != 0;
}

bool matches(const std::string& name, const std::string& pattern, bool prefix) {
  if (pattern.empty()) return false;
  if (prefix) return name.compare(0, pattern.size(), pattern) == 0;
  return name.find(pattern) != std::string::npos;
}

}  // namespace

int VolumeOf(int type) {
  if (type < 0 || type > 6) return 0;
  int v = 0;
  if (EngineConfig.VolumeSlotMode != 0) {
    int s = slot_of(type);
    v = s >= 0 ? g(G_SlotVolume + s) : 0;
  } else {
    const bool routed = EngineConfig.VolumeRoutingFlag == 1;
    static const int cells[7] = {90, 91, 92, 93, 94, 93, 94};
    int cell = cells[type];
    if (type == SoundLoopSe) cell = routed ? 93 : 94;
    if (type == SoundSystem) cell = routed ? 94 : 93;
    v = g(cell);
  }
  // Settings come from the save file: a value outside 0..255 counts as its nearest end.
  return std::clamp(v, 0, 255);
}

int EffectiveVolume(int v) {
  if (SoundActive == 0 || SystemScreenId == 7) return 0;
  return v * VolumeOf(SoundMaster) / 256;
}

bool IsSoundRefused(int starter, const std::string& name) {
  const bool slot_mode = EngineConfig.VolumeSlotMode != 0;
  int type = SoundVoiceType;
  int category = 96;         // type-mode switch
  bool zero_type = false;    // type mode also refuses a type volume of 0
  bool zero_slot = true;     // slot mode also refuses a type volume of 0
  bool filtered = false;
  switch (starter) {
    case StartVoice: filtered = true; break;
    case StartLoopVoice: type = SoundLoopVoice; break;
    case StartBgmStream: type = SoundBgm; category = 95; zero_slot = false; break;
    case StartBgmOgg: type = SoundBgm; category = 95; break;
    case StartSe: type = SoundSe; category = 97; zero_type = true; filtered = true; break;
    case StartSystemSe: type = SoundSystem; category = 98; break;
    case StartLoopSe: type = SoundLoopSe; category = 0; zero_type = true; filtered = true; break;
    case StartCrossFadeLoopSe: type = SoundLoopSe; category = 98; zero_slot = false; filtered = true; break;
    case StartCachedVoice: filtered = true; break;
    case StartCachedSe: type = SoundSe; category = 97; zero_type = true; break;
    default: return true;
  }
  if (slot_mode) {
    if (slot_muted(SoundMaster) || slot_muted(type)) return true;
    if (zero_slot && VolumeOf(type) == 0) return true;
  } else {
    if (g(G_AllSoundOff) != 0) return true;
    if (category != 0 && g(category) != 0) return true;
    if (zero_type && VolumeOf(type) == 0) return true;
  }
  return filtered && IsVoiceFiltered(name);
}

bool IsVoiceFiltered(const std::string& name) {
  const bool prefix = FilterMatch != 0;
  uint32_t bits = static_cast<uint32_t>(g(G_CharacterVoiceOff));
  for (int i = 0; i < 16; ++i, bits >>= 1)
    if ((bits & 1u) && matches(name, EngineConfig.VoicePrefixes[i], prefix)) return true;
  bits = static_cast<uint32_t>(g(G_VoiceFilterOff));
  for (int j = 0; j < 32; ++j, bits >>= 1)
    if ((bits & 1u) && matches(name, VoiceFilterNames[j], prefix)) return true;
  return false;
}

int VoiceFactorOf(const std::string& raw) {
  const std::string name = sjis_upper(raw);
  for (int i = 0; i < 16; ++i) {
    const std::string& p = EngineConfig.VoicePrefixes[i];
    if (p.empty()) break;
    if (name.find(p) != std::string::npos) {
      int64_t f = static_cast<int64_t>(EngineConfig.VoiceCharacterBaseVolume[i]) *
                  std::clamp(g(G_CharacterVoiceVolume + i), 0, 255) / 255;
      return static_cast<int>(std::clamp<int64_t>(f, 0, 256));
    }
  }
  for (int j = 0; j < 32; ++j) {
    if (!matches(name, VoiceFilterNames[j], false)) continue;
    int cell = j;
    if (VoiceFilterSlots[j] == -1) {
      // The entry follows the volume of another one; a link outside the 32 entries has none.
      cell = VoiceFilterValues[j];
      if (cell < 0 || cell > 31) return 256;
    }
    return std::clamp(g(G_CharacterVoiceVolume + cell), 0, 256);
  }
  return 256;
}

void FadeOutAndDelete(int handle, int v) {
  const int e = EffectiveVolume(v);
  for (int n = 32; n >= 0; --n) {
    set_sound_volume(e * n / 32, handle);
    sleep_ms(1);
  }
  stop_sound(handle);
  delete_sound(handle, 0);
}

namespace {

// The name of a file in its folder (what follows the folder prefix "vr_se\", "vr_cv2\", ...).
std::string name_in_folder(const std::string& path) {
  const size_t slash = path.find('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What is wrong with a sound file of the archives that is there and did not load.
std::string sound_file_fault(const std::string& path, bool& cut) {
  std::vector<uint8_t> bytes;
  if (ReadWholeDataFile(path, bytes) != 0) bytes.clear();
  return DescribeSoundFileFault(bytes, path, cut);
}

}  // namespace

std::string DescribeSoundFileFault(const std::vector<uint8_t>& bytes, const std::string& path, bool& cut) {
  PcmSound pcm;
  SoundFileFault fault;
  decode_sound_file(bytes.data(), bytes.size(), pcm, &fault);
  cut = fault.promised > fault.present;
  if (cut) return "is " + DescribeSoundCutShort(fault.present, fault.promised);
  // A header that gives what no sound has, or channels without a known place, is said as such.
  if (!fault.reason.empty()) return "cannot be decoded (" + fault.reason + ")";
  SoundFileKind kind = fault.kind;
  if (kind == SoundFileKind::unknown && sjis_upper(path).find(".MP3") != std::string::npos) kind = SoundFileKind::mp3;
  switch (kind) {
    case SoundFileKind::mp3:
      return "cannot be decoded (it is not an MP3 sound, or it is damaged)";
    case SoundFileKind::wav:
      return "cannot be decoded (it is not a WAV sound of 8-, 16-, 24- or 32-bit PCM or 32-bit float samples, or it "
             "is damaged)";
    default:
      return "cannot be decoded (it is not an Ogg Vorbis sound, or it is damaged)";
  }
}

void ReportSoundNotLoaded(const std::vector<SoundFileLookup>& tried, const SoundFileLookup& missing, bool log) {
  // Only a sound that did not play is looked up again, so a sound that plays is opened once. The
  // log says each damaged sound once a run, and a missing one once for each command that asks, as
  // the engine's errors are said.
  for (const SoundFileLookup& file : tried) {
    // A file that its archive keeps from opening is said as that: it lies past the end of the
    // archive (cut short), or the archive is damaged or cut short and may hold it.
    if (const std::string words = DescribeDataFileFault(file.path); !words.empty()) {
      ReportFileFault(SourcePlace(RunningScriptName, RunningScriptLine), file.kind + " " + file.path + words);
      const bool past_end = words.find(" lies past the end") == 0;
      const std::string line = (past_end ? "sound lies past the end of its archive: "
                                : words.find(" is cut short") != std::string::npos ? "sound's archive is cut short: "
                                                                                   : "sound's archive is damaged: ") +
                               name_in_folder(file.path);
      if (log) AddErrorLogLineOnce(line, line);
      return;
    }
    if (!DataFileExists(file.path)) continue;
    bool cut = false;
    const std::string fault = sound_file_fault(file.path, cut);
    ReportDamagedFile(file.kind + " " + file.path + " " + fault);
    const std::string line = (cut ? "sound cut short: " : "sound cannot be decoded: ") + name_in_folder(file.path);
    if (log) AddErrorLogLineOnce(line, line);
    return;
  }
  if (!missing.path.empty()) ReportMissingFile(missing.kind + " " + missing.path);
  const std::string line = "sound not found: " + name_in_folder(missing.path);
  if (log) AddErrorLogLineOnce(SourcePlace(RunningScriptName, RunningScriptLine) + line, line);
}

void ReportSoundDecodedInPart(const SoundFileLookup& file, int handle, bool log) {
  // Said once a run, not at every play (ReportDamagedFile).
  if (get_sound_decode_damage(handle) != 1) return;
  if (ReportDamagedFile(file.kind + " " + file.path +
                        " cannot be decoded whole (its Ogg Vorbis data is damaged; it plays as far as it decodes)") &&
      log)
    AddDebugLine(1, "sound damaged: " + name_in_folder(file.path));
}

int InitSound() {
  SoundHandles = SoundHandleTable();
  SystemSeVoices = SystemSeRecord();
  bool all_zero = true;
  for (int i = 90; i <= 94; ++i) all_zero = all_zero && VarG[i] == 0;
  if (all_zero)
    for (int i = 0; i < 5; ++i) VarG[90 + i] = EngineConfig.UserSettingDefaults[UsdVolumes + i];
  all_zero = true;
  for (int i = 10; i <= 41; ++i) all_zero = all_zero && VarG[i] == 0;
  if (all_zero)
    for (int i = 0; i < 32; ++i) VarG[10 + i] = EngineConfig.UserSettingDefaults[UsdCharacterVolumes + i];
  for (int i = 0; i < kLoopSeChannels; ++i) SoundHandles.loop_se[i] = -1;
  for (int& h : SoundCache) h = -1;
  SysVar[S_CurrentBgmNumber] = 0;
  SoundReady = 0;
  return OpenDirectSound();
}

void ResetSoundState() {
  ResetWadyStream();
  auto drop = [](int32_t& h) {
    if (h != -1) delete_sound(h, 0);
    h = -1;
  };
  drop(SoundHandles.voice);
  drop(SoundHandles.se);
  drop(SoundHandles.ogg_bgm);
  for (int32_t& h : SoundHandles.loop_se) drop(h);
  for (int32_t& h : SoundHandles.loop_voice) drop(h);
  for (int32_t& h : SystemSeVoices.voices) drop(h);
  for (int32_t& h : SoundCache) drop(h);
  SystemSeVoices.next = 0;
  for (LoopSeFade& f : LoopSeFades) f = LoopSeFade{};
  SoundActive = 0;
  SoundReady = 0;
  VoiceFactor = LoopVoiceFactor = 256;
  VoiceSuppressed = 0;
  LoopSeCrossSide = 0;
  LoopSeName.clear();
  BgmFade = BgmFadeRecord{};
  set_sound_time_stretch_rate(1.0f);
  close_audio_output();
}
