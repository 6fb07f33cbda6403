#pragma once
// The demo game's pictures, drawn by program: gradients, shapes and simple characters.
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct Picture {
  std::string name;  // the name scripts and definition files use (upper case, no extension)
  bool png = false;   // true: shipped as PNG in "vr_pg"; false: engine format in "vr_gra.vro"
  bool jpeg = false;  // true: a frame of a JPEG sequence in "vr_jpg" (file name NAME.JPG)
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;  // B, G, R, A, rows top-down
};

// Frames of the demo's movies (B G R A, w x h): OPENING.MPG and SHIO.OGV.
void DrawOpeningMovieFrame(int frame, int w, int h, uint8_t* bgra, void* user);
void DrawShioMovieFrame(int frame, int w, int h, uint8_t* bgra, void* user);

// Every picture of the demo, in a fixed order; the same call always gives the same pixels.
std::vector<Picture> MakeDemoPictures();

}  // namespace demo
