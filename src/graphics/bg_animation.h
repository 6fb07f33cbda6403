#pragma once
// The JPEG-sequence background (BG_ANIM, background mode S150 = 5): "vr_jpg\NAME<n>.JPG" frames
// at about 30 per second, looping when a frame is missing.
#include <cstdint>
#include <string>
#include <vector>

struct BgAnimStateRecord {
  int frame_graph = -1;
  int32_t current_frame = 0;
  int64_t start_time = 0;
  int32_t digits = 0;  // digit count of the file numbers (kept apart from the movie's)
  // 1 once a damaged frame of the sequence was said: it is said once, not at every loop.
  int32_t damage_said = 0;
};
extern BgAnimStateRecord BgAnimState;
extern std::string BgAnimName;
// The loop flag of background mode 4 (stored by BG_ANIM).
extern int32_t BgMovieLoop;

// "" ends the sequence (frame graph deleted, name cleared, S150 := 0). Otherwise probes the digit count and
// loads frame 1; a sequence whose first frame is missing is not started.
void StartBgAnimation(const std::string& name);
// Ends a running sequence: frame graph deleted, name cleared, S150 := 0.
void StopBgAnimation();
// Draws the current frame over the game area, loading the next frame when its time has come.
void DrawBgAnimation();
// The file name of frame number n with d digits ("" for a digit count outside 1..5).
std::string JpegFrameName(const std::string& name, int64_t n, int digits);
// The files the digit-count probe of a sequence tries, in its order: NAME1.JPG, NAME10.JPG, ...
// NAME10000.JPG in vr_jpg.
std::vector<std::string> JpegProbeNames(const std::string& name);
// After JPEG frames did not load: the first of these files (kit paths, in order) that is there is
// said as an error with the place of the command, "animation frame PATH cannot be decoded (it is
// not a JPEG picture, or it is damaged)" or "animation frame PATH lies past the end of its archive
// vr_jpg.vro (...)", and true. When none is there and animation is not empty, an archive that
// cannot tell whether it held them (its member table cut, or the archive refused as damaged) is
// said naming the animation as the script named it, "animation UMI: its archive vr_jpg.vro is cut
// short", and true. False, saying nothing, when the files are simply not there (the end of a
// sequence, or a sequence the game does not have).
bool ReportFramesNotLoaded(const std::string& animation, const std::vector<std::string>& paths);
// Loads a frame of a JPEG sequence as a graph (-1 when it does not load). A frame that loads but
// whose JPEG data the decoder found damaged is said, once a run for each file, as an error with the
// place of the command: "animation frame PATH cannot be decoded whole (its JPEG data is damaged; it
// is shown as far as it decodes)".
int LoadJpegFrame(const std::string& path);

// The background animation and movie loop cells back to program start.
void ResetGraphicsRestoreState();
