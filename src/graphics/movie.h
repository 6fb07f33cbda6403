#pragma once
// Full-screen movies started by ANIM: a sequence of numbered JPEG pictures shown at a fixed frame
// rate, or a movie file played by the kit as a graph, by the movie type setting (G52). The
// frame composer (engine/frame_composer.cpp) draws the running one and ends it; a click may end
// it (EndMovieByClick).
#include <cstdint>
#include <string>

// The JPEG sequence: frame rate (nonzero while a sequence or the ANIM set-up is active), number
// of the frame shown, its graph, start time (ms), digit count of the file numbers (1..5, 0 none).
struct JpegMovieStateRecord {
  int32_t fps = 0;
  int32_t current_frame = -1;
  int frame_graph = -1;
  int64_t start_time = 0;
  int32_t digits = 0;
};
// The movie type in force when ANIM ran (0 JPEG sequence, 2 kit movie on MovieGraph).
extern int32_t MoviePlayMode;
// The kit movie's graph (-1 none).
extern int MovieGraph;
extern JpegMovieStateRecord JpegMovieState;
// Upper-cased base name of the JPEG sequence.
extern std::string JpegMovieName;

// ANIM (name).
void StartAnim(const std::string& name);
// Starts the JPEG sequence "vr_jpg\NAME<n>.JPG".
void StartJpegSequenceAnimation(const std::string& name);
// Opens a movie file as a kit graph with the movie volume: first as named in the game folder,
// then under "vr_anim\". The graph, or -1; then the movie is said with the place of the command:
// "movie vr_anim\NAME.MPG cannot be decoded (...)", "...: its archive vr_anim.vro is damaged", or
// "not found: movie vr_anim\NAME.MPG".
int OpenMovie(const std::string& name);
// Kit movie volume 0..10000 from the master (G90) and sound-effect (G93) volumes.
int MovieVolumeFromSettings();
// While a movie file plays (the frame composer, at each frame): a movie in whose data FFmpeg met
// errors is said once, as an error without a place (it plays as far as it decodes): "movie
// vr_anim\NAME.MPG cannot be decoded whole (its data is damaged; it plays as far as it decodes)".
void ReportMovieDamage();
// True while a JPEG-sequence movie plays.
bool JpegMoviePlaying();
// The click that ends a movie (the click handler, while ScreenEffectState is 1); not when the
// movie may not be skipped (S28 = 1).
void EndMovieByClick();
// Back to no movie (graphs released).
void ResetMovieState();
