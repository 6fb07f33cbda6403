// Fuzz target: the system save file reader (checksum, OR of the mark blocks, G and B blocks) and
// the writer that starts from the previous file's bytes. After a write, reading the new image
// must pass the checksum and give back the values written.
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
  ApplySystemFileImage(input, s->view());
  for (bool merge : {true, false}) {
    const std::string image = ComposeSystemFileImage(input, s->view(), merge);
    if (image.size() != static_cast<size_t>(kSystemFileSize)) std::abort();
    std::unique_ptr<State> back(new State);
    std::memset(back.get(), 0, sizeof(State));
    if (ApplySystemFileImage(image, back->view()) != SystemFileApplied) std::abort();
    if (std::memcmp(back->var_g, s->var_g, sizeof s->var_g) != 0) std::abort();
    if (std::memcmp(back->var_b, s->var_b, sizeof s->var_b) != 0) std::abort();
    if (!merge && std::memcmp(back->flag_e, s->flag_e, sizeof s->flag_e) != 0) std::abort();
  }
  return 0;
}
