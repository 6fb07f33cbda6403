// Seeds of the movie opener: small movies from our movie writer, in both containers, with and
// without sound.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "fuzz/seeds/seed_writers.h"
#include "platform/movie.h"

namespace {

// The callback fills one BGRA frame, and its last pointer is not used. Blue ramps with x and
// shifts by 40 each frame. Green ramps with y. Red alternates between 230 and 20 in columns 8
// pixels wide, and the columns swap every frame.
void draw_bars(int frame, int w, int h, uint8_t* bgra, void*) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = bgra + (size_t(y) * w + x) * 4;
      p[0] = uint8_t(x * 8 + frame * 40);
      p[1] = uint8_t(y * 8);
      p[2] = uint8_t((x / 8 + frame) % 2 ? 230 : 20);
      p[3] = 255;
    }
}

}  // namespace

std::vector<Seed> make_movie_seeds() {
  std::vector<Seed> seeds;
  char dir[] = "/tmp/varo-seeds-XXXXXX";
  if (!mkdtemp(dir)) return seeds;
  struct Case {
    const char* name;
    int kind, tone;
  };
  // Tone 0 against 440 gives each container one seed without sound and one with it.
  for (const Case& c : {Case{"mpeg1", 0, 0}, Case{"mpeg1-mp2", 0, 440}, Case{"theora", 1, 0}, Case{"theora-vorbis", 1, 440}}) {
    const std::string path = std::string(dir) + "/" + c.name;
    // A movie the writer fails to make is skipped. The others are read back whole as the seed,
    // then the file is removed.
    if (write_movie_file(path, c.kind, 32, 32, 25, 4, draw_bars, nullptr, c.tone) != 0) continue;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    seeds.push_back({c.name, bytes.str()});
    std::remove(path.c_str());
  }
  rmdir(dir);
  return seeds;
}
