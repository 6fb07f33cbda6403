// Movies and JPEG-sequence animations started by ANIM.
#include "graphics/movie.h"

#include "core/debug_log.h"
#include "core/kit_archive_layer.h"
#include "core/mode_cells.h"
#include "graphics/bg_animation.h"
#include "graphics/composer.h"
#include "graphics/window_menu.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/movie.h"
#include "platform/sjis.h"
#include "script/script_cells.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "sound/sound.h"

int32_t MoviePlayMode = 0;
int MovieGraph = -1;
JpegMovieStateRecord JpegMovieState;
std::string JpegMovieName;

namespace {

bool has_dot(const std::string& s) { return s.find('.') != std::string::npos; }

// The kit path of the movie open on MovieGraph, and whether its damage was said.
std::string OpenMoviePath;
bool MovieDamageSaid = false;

void release_movie_graph() {
  delete_graph(MovieGraph);
  MovieGraph = -1;
}

}  // namespace

void StartAnim(const std::string& name) {
  StopVoice();
  StopSE();
  JpegMovieState.fps = SysVar[S_MovieFps] != 0 ? SysVar[S_MovieFps] : 30;
  MoviePlayMode = VarG[G_MovieType];
  switch (MoviePlayMode) {
    case 0: {
      const size_t dot = name.find('.');
      StartJpegSequenceAnimation(dot == std::string::npos ? name : name.substr(0, dot));
      break;
    }
    case 2: {
      std::string file = name;
      if (!has_dot(file)) file += ".ogv";
      MovieEnded = 0;
      release_movie_graph();  // a movie still held from before is not leaked
      MovieGraph = OpenMovie(file);
      if (MovieGraph != -1) {
        ScreenEffectState = 1;
        play_movie(MovieGraph, 1);
      }
      JpegMovieState.fps = 0;
      break;
    }
    default:  // 1 and any other value: nothing plays
      JpegMovieState.fps = 0;
      break;
  }
  YieldRequest = 1;
}

void StartJpegSequenceAnimation(const std::string& name) {
  if (name.empty()) {
    JpegMovieState.fps = 0;
    return;
  }
  std::string base = sjis_upper(name);
  const size_t mpg = base.find(".MPG");
  if (mpg != std::string::npos) base.erase(mpg, 4);
  JpegMovieName = base;
  if (base.empty()) JpegMovieState.fps = 0;
  if (JpegMovieState.fps == 0) return;
  InitArchiveLayer();  // frames are read through the kit path ("vr_jpg.vro" or the folder)
  const std::vector<std::string> probes = JpegProbeNames(base);
  int digits = 0;
  for (int d = 1; d <= 5 && digits == 0; ++d) {
    const int g = load_graph(probes[d - 1]);
    if (g != -1) {
      delete_graph(g);
      digits = d;
    }
  }
  if (digits == 0) {
    // A first frame that is there but cannot be decoded is said as such, not as a missing one.
    if (!ReportFramesNotLoaded(name, probes)) ReportScriptError(0, "ANIM:" + name + utf8_to_sjis(" がない"));
    // Nothing plays: a digit count left from an earlier sequence must not name this one's frames.
    JpegMovieState.fps = 0;
    JpegMovieState.digits = 0;
    return;
  }
  JpegMovieState.digits = digits;
  delete_graph(JpegMovieState.frame_graph);
  const std::string first_name = JpegFrameName(base, 1, digits);
  JpegMovieState.frame_graph = LoadJpegFrame(first_name);
  if (JpegMovieState.frame_graph == -1) {
    if (!ReportFramesNotLoaded(name, {first_name}))
      ReportMissingFile("first frame " + first_name + " of animation " + name);
    JpegMovieState.fps = 0;
    return;
  }
  {
    // The sound named like the animation goes with it when the game has one.
    const QuietFileReports quiet;
    PlaySE(JpegMovieName);
  }
  ScreenEffectState = 1;
  UpdateMenuItemStates(3);
  JpegMovieState.start_time = get_now_ms();
  JpegMovieState.current_frame = 0;
}

int MovieVolumeFromSettings() {
  const int64_t v = int64_t(VarG[90]) * VarG[93] / 2048;
  if (v <= 0) return 0;
  return static_cast<int>(v >= 31 ? 10000 : 10000 - (31 - v) * 120);
}

int OpenMovie(const std::string& name) {
  if (name.empty()) return -1;
  std::string file = sjis_upper(name);
  if (!has_dot(file)) file += ".MPG";
  InitArchiveLayer();  // movies are read through the kit path ("vr_anim.vro" or the folder)
  int graph = load_graph(file);
  const std::string in_folder = "vr_anim\\" + file;
  OpenMoviePath = file;
  if (graph == -1) {
    graph = load_graph(in_folder);
    OpenMoviePath = in_folder;
  }
  MovieDamageSaid = false;
  if (graph != -1) {
    set_movie_volume(MovieVolumeFromSettings(), graph);
    return graph;
  }
  // Said as the other files are: one that is there but does not play (the first of the game
  // folder's and vr_anim's), one in a damaged archive, or one that is missing.
  const char* const undecodable = " cannot be decoded (it is not an MPEG or Ogg Theora movie, or it is damaged)";
  if (DataFileExists(file))
    ReportDamagedFile("movie " + file + undecodable);
  else if (!ReportDataFileFault(SourcePlace(RunningScriptName, RunningScriptLine), "movie " + in_folder, in_folder)) {
    if (DataFileExists(in_folder))
      ReportDamagedFile("movie " + in_folder + undecodable);
    else
      ReportMissingFile("movie " + in_folder);
  }
  return -1;
}

void ReportMovieDamage() {
  if (MovieDamageSaid || MovieGraph == -1 || get_movie_decode_damage(MovieGraph) != 1) return;
  MovieDamageSaid = true;
  ReportDamagedFile("movie " + OpenMoviePath +
                    " cannot be decoded whole (its data is damaged; it plays as far as it decodes)");
}

bool JpegMoviePlaying() { return MoviePlayMode == 0 && JpegMovieState.fps != 0; }

void EndMovieByClick() {
  if (SysVar[S_MovieNoSkip] == 1) return;
  if (MoviePlayMode == 0) {
    if (JpegMovieState.fps == 0) return;
    delete_graph(JpegMovieState.frame_graph);
    JpegMovieState.frame_graph = -1;
    StopSEWithFade();
    JpegMovieState.fps = 0;
    ScreenEffectState = 0;
    UpdateMenuItemStates(0);
  } else if (MoviePlayMode == 2) {
    if (MovieGraph == -1 || MovieEnded != 0) return;
    pause_movie(MovieGraph, 0);
    ScreenEffectState = 0;
    sleep_ms(100);
    release_movie_graph();
    sleep_ms(100);
  }
}

void ResetMovieState() {
  release_movie_graph();
  OpenMoviePath.clear();
  MovieDamageSaid = false;
  delete_graph(JpegMovieState.frame_graph);
  MoviePlayMode = 0;
  JpegMovieState = JpegMovieStateRecord();
  JpegMovieName.clear();
}
