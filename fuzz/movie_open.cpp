// Fuzz target: movie files, through the movie opener and a short play of what opens (frames
// decoded, converted and drawn at a few movie times), then deleted.
//
// The input is a movie file (MPEG program stream or Ogg Theora); inputs above 32 KiB are skipped
// so that every input stays far under a second.
#include <cstdint>

#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/movie.h"

namespace {

class StepClock : public ClockInterface {
 public:
  int64_t now = 0;
  int64_t now_ms() override { return now; }
  DateTime date_time() override { return DateTime(); }
  void sleep(int ms) override { now += ms > 0 ? ms : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 32 * 1024) return 0;
  static StepClock clock;
  set_clock(&clock);
  clock.now = 0;
  const int graph = open_movie_graph_from_memory(data, size);
  if (graph != -1) {
    int w = 0, h = 0;
    get_graph_size(graph, &w, &h);
    play_movie(graph, 1);
    for (int64_t t : {40, 200, 1000, 5000}) {
      clock.now = t;
      get_movie_state(graph);
    }
    pause_movie(graph, 0);
    delete_graph(graph);
  }
  return 0;
}
