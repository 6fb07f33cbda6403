// demo-picgen OUTDIR: draws the demo game's pictures. Engine-format pictures go to OUTDIR/gra
// (one file per picture, packed into "vr_gra.vro" by `varo-tool archive --kind picture`), PNG
// pictures to OUTDIR/pg (packed into the kit-format archive "vr_pg.vro"), the frames of JPEG
// sequences to OUTDIR/jpg ("vr_jpg.vro"), the movies to OUTDIR/anim ("vr_anim.vro").
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "demo_art.h"
#include "demo_palette.h"
#include "vro_image_encoder.h"
#include "platform/image_decode.h"
#include "platform/movie.h"

namespace {

bool write_file(const std::string& path, const void* data, size_t n) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  return static_cast<bool>(f);
}

// Frames of JPEG sequences: baseline JPEG at quality 92.
bool encode_jpeg(const demo::Picture& p, std::vector<uint8_t>& out) {
  return ::encode_jpeg(p.bgra.data(), p.width, p.height, p.width * 4, 92, false, false, &out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo-picgen OUTDIR\n");
    return 2;
  }
  const std::string out = argv[1];
  for (const char* sub : {"", "/gra", "/pg", "/jpg", "/anim"}) mkdir((out + sub).c_str(), 0755);
  // The movies, through FFmpeg's encoders.
  if (write_movie_file(out + "/anim/OPENING.MPG", 0, demo::kOpeningW, demo::kOpeningH, demo::kOpeningFps,
                       demo::kOpeningFrames, demo::DrawOpeningMovieFrame, nullptr, demo::kOpeningToneHz) != 0 ||
      write_movie_file(out + "/anim/SHIO.OGV", 1, demo::kShioW, demo::kShioH, demo::kShioFps, demo::kShioFrames,
                       demo::DrawShioMovieFrame, nullptr, demo::kShioToneHz) != 0) {
    std::fprintf(stderr, "demo-picgen: cannot write the movies\n");
    return 1;
  }
  int written = 0;
  for (const demo::Picture& p : demo::MakeDemoPictures()) {
    bool ok = false;
    if (p.jpeg) {
      std::vector<uint8_t> jpg;
      ok = encode_jpeg(p, jpg) && write_file(out + "/jpg/" + p.name + ".JPG", jpg.data(), jpg.size());
    } else if (p.png) {
      std::vector<uint8_t> png;
      ok = encode_png(p.bgra.data(), p.width, p.height, p.width * 4, true, &png) &&
           write_file(out + "/pg/" + p.name + ".png", png.data(), png.size());
    } else {
      std::string bytes = vtool::encode_vro_image_best(p.bgra.data(), p.width, p.height);
      ok = !bytes.empty() && write_file(out + "/gra/" + p.name + ".vrg", bytes.data(), bytes.size());
    }
    if (!ok) {
      std::fprintf(stderr, "demo-picgen: cannot write %s\n", p.name.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("demo-picgen: %d pictures in %s\n", written, out.c_str());
  return 0;
}
