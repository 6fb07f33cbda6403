#pragma once
// Movies as graphs. A movie file (MPEG program or elementary stream ".MPG"/".MPEG", Ogg Theora
// ".OGV"/".OGG") opens as a graph of the video's size: load_graph hands such names here. The
// graph is a graph like any other (get_graph_size, delete_graph, delete_all_graphs); while the
// movie plays, every draw of the graph and every get_movie_state first brings its pixels to the
// frame due at the movie's time. Movie time is the layer's clock (get_now_ms: the fake clock on
// the headless host, so runs repeat exactly) from play_movie on, stopped by pause_movie.
//
// Everything read from a movie file is outside data: the demuxers and decoders are limited to
// MPEG-1/2 video and Theora in MPEG and Ogg containers, the picture size to the graph limits, and
// a file that fails to open gives -1; one that fails while it plays ends at once (state 0).
// Files are read through the movie file reader (the kit-format archive layer installs its own,
// so movies may lie in archives); never through a path of the file system given by data.
#include <cstddef>
#include <cstdint>
#include <string>

// True when the name's extension is one of the movie extensions (any letter case).
bool is_movie_file_name(const std::string& kit_path);

// Opens a movie as a graph showing its first frame (black until the first frame decodes). The
// movie does not play yet. -1 when the file is missing, damaged or of a kind not supported.
int open_movie_graph(const std::string& kit_path);
// The same from bytes in memory (copied).
int open_movie_graph_from_memory(const void* data, size_t size);

// play_type 1: play once in the background (the only type; others are treated alike). From the
// position where it stands (0 for a new movie, the pause position after pause_movie).
// 0, or -1 for a graph that is not a movie.
int play_movie(int graph, int play_type);
// Stops the clock of the movie where it is. 0, or -1 for a graph that is not a movie.
int pause_movie(int graph, int unused);
// 1 while the movie plays, 0 when it is paused, has not started or has ended (past its last
// frame, or a decoding error), -1 for a graph that is not a movie.
int get_movie_state(int graph);
// Movie sound level 0..10000 (clamped): 10000 full, 0 silent; the level in hundredths of a
// decibel is volume - 10000. 0, or -1 for a graph that is not a movie.
int set_movie_volume(int volume, int graph);
// The level set (10000 for a new movie), -1 for a graph that is not a movie.
int get_movie_volume(int graph);
// Milliseconds of movie time played so far; -1 for a graph that is not a movie.
int64_t get_movie_time_ms(int graph);
// Number of the frame shown (0 the first frame of the file), -1 before any frame decoded or for a
// graph that is not a movie.
int64_t get_movie_frame_number(int graph);
// 1 for a live movie graph, 0 otherwise.
int is_movie_graph(int graph);
// 1 when FFmpeg reported errors in the movie's data while decoding it so far (its pictures or its
// sound: a damaged movie plays on as far as it decodes), 0 when not, -1 for a graph that is not a
// movie.
int get_movie_decode_damage(int graph);

// Stream reader for movie files. open returns a handle (nullptr: missing); read returns the
// bytes read (0 at the end, -1 error); seek takes origin 0/1/2 and returns the new position or
// -1; size returns the file size or -1.
struct MovieFileReader {
  void* (*open)(const std::string& kit_path);
  int64_t (*read)(void* file, uint8_t* buffer, int64_t size);
  int64_t (*seek)(void* file, int64_t offset, int origin);
  int64_t (*size)(void* file);
  void (*close)(void* file);
};
// Installs a reader (nullptr: the plain file reader, confined to the game folder).
void set_movie_file_reader(const MovieFileReader* reader);

// Writes a small movie for fixtures, benchmarks and the demo: frames drawn by the callback into a
// w x h B G R A buffer (pitch w * 4), at fps frames per second. kind 0: MPEG-1 video in an MPEG
// program stream, with an MPEG audio layer II tone of the given frequency when tone_hz > 0;
// kind 1: Theora in Ogg, with a Vorbis tone when tone_hz > 0. 0 done, -1 failed.
using MovieFrameDrawer = void (*)(int frame, int w, int h, uint8_t* bgra, void* user);
int write_movie_file(const std::string& os_path, int kind, int w, int h, int fps, int frames,
                     MovieFrameDrawer draw, void* user, int tone_hz);
