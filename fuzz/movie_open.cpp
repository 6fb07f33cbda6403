// Fuzz target: movie files, through the movie opener (pictures and the sound track, set up for
// the mixer of the headless host) and a short play of what opens (frames decoded, converted and
// drawn at a few movie times, asking each time whether errors were met in its data; the sound
// decoded ahead as the headless sink mixes it), then deleted.
//
// The input is a movie file (MPEG program stream or Ogg Theora); inputs above 32 KiB are skipped
// so that every input stays far under a second.
#include <cstdint>

#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/movie.h"
#include "platform/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 32 * 1024) return 0;
  static const bool ready = [] {
    kit_select_host(KitHost::headless);  // its fake clock, and the null sink in step with it
    return open_audio_output() == 0;
  }();
  (void)ready;
  const int graph = open_movie_graph_from_memory(data, size);
  if (graph != -1) {
    int w = 0, h = 0;
    get_graph_size(graph, &w, &h);
    play_movie(graph, 1);
    for (int step : {40, 160, 800, 4000}) {
      headless_advance_ms(step);
      get_movie_state(graph);
      get_movie_decode_damage(graph);
    }
    pause_movie(graph, 0);
    delete_graph(graph);
  }
  return 0;
}
