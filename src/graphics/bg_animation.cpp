// The JPEG-sequence background.
#include "graphics/bg_animation.h"

#include "core/engine_config.h"
#include "core/kit_archive_layer.h"
#include "core/mode_cells.h"
#include "graphics/background.h"
#include "graphics/movie.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "script/script_state.h"
#include "script/script_vars.h"

BgAnimStateRecord BgAnimState;
std::string BgAnimName;
int32_t BgMovieLoop = 0;

namespace {

int32_t& S(int n) { return SysVar[n]; }

}  // namespace

int LoadJpegFrame(const std::string& path) {
  const int graph = load_graph(path);
  // Said once a run, not at every loop (ReportDamagedFile).
  if (graph != -1 && get_graph_decode_damage(graph) == 1)
    ReportDamagedFile("animation frame " + path +
                      " cannot be decoded whole (its JPEG data is damaged; it is shown as far as it decodes)");
  return graph;
}

std::string JpegFrameName(const std::string& name, int64_t n, int digits) {
  if (digits < 1 || digits > 5) return std::string();
  char num[32];
  std::snprintf(num, sizeof num, "%0*lld", digits, static_cast<long long>(n));
  return "vr_jpg\\" + name + num + ".JPG";
}

std::vector<std::string> JpegProbeNames(const std::string& name) {
  std::vector<std::string> paths;
  for (const char* probe : {"1", "10", "100", "1000", "10000"}) paths.push_back("vr_jpg\\" + name + probe + ".JPG");
  return paths;
}

bool ReportFramesNotLoaded(const std::string& animation, const std::vector<std::string>& paths) {
  const std::string place = SourcePlace(RunningScriptName, RunningScriptLine);
  // A frame that is there (a plain file, or a member its archive names) is said by its name.
  for (const std::string& path : paths) {
    if (path.empty() || !DataFileExists(path)) continue;
    if (ReportDataFileFault(place, "animation frame " + path, path)) return true;
    ReportDamagedFile("animation frame " + path + " cannot be decoded (it is not a JPEG picture, or it is damaged)");
    return true;
  }
  // None is: an archive that cannot tell whether it holds them (its member table cut, or refused
  // as damaged) is said with the animation, not with a file name it may never have held.
  if (animation.empty()) return false;
  for (const std::string& path : paths)
    if (!path.empty() && ReportDataFileFault(place, "animation " + animation, path)) return true;
  return false;
}

void StopBgAnimation() {
  delete_graph(BgAnimState.frame_graph);
  BgAnimState.frame_graph = -1;
  BgAnimName.clear();
  S(150) = 0;
}

void StartBgAnimation(const std::string& name) {
  if (name.empty()) {
    // The name goes too: a stopped sequence is not started again by a restore or a load.
    StopBgAnimation();
    return;
  }
  InitArchiveLayer();  // frames are read through the kit-path layer ("vr_jpg.vro" or the folder)
  const std::vector<std::string> probes = JpegProbeNames(name);
  int digits = 0;
  for (int d = 1; d <= 5 && digits == 0; ++d) {
    const int g = load_graph(probes[d - 1]);
    if (g != -1) {
      delete_graph(g);
      digits = d;
    }
  }
  // A sequence that does not start is said once, with the place of the command; the background
  // stays as it was.
  if (digits == 0) {
    if (!ReportFramesNotLoaded(name, probes)) ReportMissingFile("animation " + name);
    return;
  }
  const std::string first_name = JpegFrameName(name, 1, digits);
  const int first = LoadJpegFrame(first_name);
  if (first == -1) {
    if (!ReportFramesNotLoaded(name, {first_name}))
      ReportMissingFile("first frame " + first_name + " of animation " + name);
    return;
  }
  delete_graph(BgAnimState.frame_graph);  // a running sequence's frame
  BgAnimState.frame_graph = first;
  BgAnimState.digits = digits;
  BgAnimName = name;
  BgAnimState.start_time = FrameStartTime;
  BgAnimState.current_frame = 0;
  BgAnimState.damage_said = 0;
  S(150) = 5;
}

void DrawBgAnimation() {
  const int64_t now = get_now_ms();
  const int64_t frame = (now - BgAnimState.start_time) / 33;
  if (frame != BgAnimState.current_frame) {
    BgAnimState.current_frame = static_cast<int32_t>(frame);
    delete_graph(BgAnimState.frame_graph);
    const std::string file = JpegFrameName(BgAnimName, frame + 1, BgAnimState.digits);
    BgAnimState.frame_graph = LoadJpegFrame(file);
    if (BgAnimState.frame_graph == -1) {
      // The sequence loops back at a frame that does not load: past its last one, or at a damaged
      // one, which is said (once a sequence, not at every loop; between commands, without a place),
      // or at one its archive cannot tell it holds, which is said by the animation's name.
      if (BgAnimState.damage_said == 0 && ReportFramesNotLoaded(BgAnimName, {file})) BgAnimState.damage_said = 1;
      BgAnimState.start_time = now;
      BgAnimState.current_frame = 0;
      BgAnimState.frame_graph = LoadJpegFrame(JpegFrameName(BgAnimName, 1, BgAnimState.digits));
    }
  }
  draw_graph_stretched(ScreenOffsetX, ScreenOffsetY, ScreenOffsetX + EngineConfig.ScreenWidth,
                       ScreenOffsetY + EngineConfig.ScreenHeight, BgAnimState.frame_graph, 0);
}

void ResetGraphicsRestoreState() {
  BgAnimState = BgAnimStateRecord{};
  BgAnimName.clear();
  BgMovieLoop = 0;
}
