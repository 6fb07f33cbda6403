// Fuzz target: the system save file reader (checksum, OR of the mark blocks, G and B blocks; a
// file too short for the format, or longer than it; a file it cannot use leaves memory as it
// was) and the writer that starts from the previous file's bytes. After a write, reading the new
// image must pass the checksum and give back the values written.
//
// The input is the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/save_format.h"

namespace {

struct State {
  uint8_t read_text[kSysReadTextSize];
  uint8_t seen[kSysSeenCgSize];
  uint8_t reserved[kSysReservedSize];
  uint8_t flag_e[kSysFlagESize];
  int32_t var_g[kSysVarGCount];
  uint8_t var_b[kSysVarBSize];
  SystemFileView view() { return {read_text, seen, reserved, flag_e, var_g, var_b}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<State> s(new State);
  std::memset(s.get(), 0, sizeof(State));
  s->read_text[0] = 1;
  s->var_g[7] = 3;
  s->var_b[9] = 4;
  const SystemFileReadResult read = ApplySystemFileImage(input, s->view());
  if ((read == SystemFileApplied) != SystemFileImageUsable(input)) std::abort();
  // A file the engine cannot use leaves memory as it was.
  if (read == SystemFileUnusable && (s->read_text[0] != 1 || s->var_g[7] != 3 || s->var_b[9] != 4)) std::abort();
  // The engine writes over a usable file only; any other is moved aside and the write starts
  // fresh. The composer takes any bytes all the same.
  const std::string previous = SystemFileImageUsable(input) ? input : std::string();
  for (const std::string* base : {&previous, &input}) {
    for (bool merge : {true, false}) {
      const std::string image = ComposeSystemFileImage(*base, s->view(), merge);
      if (image.size() != static_cast<size_t>(kSystemFileSize)) std::abort();
      std::unique_ptr<State> back(new State);
      std::memset(back.get(), 0, sizeof(State));
      if (ApplySystemFileImage(image, back->view()) != SystemFileApplied) std::abort();
      if (std::memcmp(back->var_g, s->var_g, sizeof s->var_g) != 0) std::abort();
      if (std::memcmp(back->var_b, s->var_b, sizeof s->var_b) != 0) std::abort();
      if (!merge && std::memcmp(back->flag_e, s->flag_e, sizeof s->flag_e) != 0) std::abort();
    }
  }
  return 0;
}
