// Seeds of the save file targets, written by the engine's own save-file writer: slot files
// (prefixed with their thumbnail size) and system files.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/save_format.h"
#include "fuzz/seeds/seed_writers.h"
#include "platform/clock.h"

namespace {

// The prefix is width then height, each as two little-endian bytes. A 4 x 3 picture gives 04 00 03
// 00.
std::string with_size(int w, int h, const std::string& file) {
  std::string s;
  s += static_cast<char>(w & 0xFF);
  s += static_cast<char>((w >> 8) & 0xFF);
  s += static_cast<char>(h & 0xFF);
  s += static_cast<char>((h >> 8) & 0xFF);
  return s + file;
}

}  // namespace

std::vector<Seed> make_slot_file_seeds() {
  std::vector<Seed> seeds;
  // The variables start all zero, apart from the few values set below.
  std::unique_ptr<SlotVariables> vars(new SlotVariables);
  std::memset(vars.get(), 0, sizeof(SlotVariables));
  vars->var_v[3] = 12;
  vars->sys_var[800] = 1;
  vars->sys_var[802] = 40;
  SlotHeaderRecord h;
  DateTime t;
  t.year = 2026, t.month = 5, t.day = 1, t.hour = 12;
  h.fixed[SsSlotLine] = FormatSlotLine(t, "chapter");
  h.fixed[SsScriptName] = "MAIN";
  h.fixed[SsCallNames] = "_START";
  h.fixed[SsBgName] = "BG_SORA";
  h.fixed[SsPageText] = "line one\nline two";
  // The later seeds reuse h, so each one builds on the previous. The backlog holds 0 entries here,
  // 5 in the thumbnail seed, and 13 in the full header.
  seeds.push_back({"empty-backlog", with_size(0, 0, ComposeSlotFile(h, nullptr, 0, 0, vars->view()))});
  for (int i = 0; i < 5; ++i) h.backlog.push_back({"#MINA1", "BG_SORA", "v" + std::to_string(i), "text " + std::to_string(i)});
  // The thumbnail is 4 x 3 pixels of 4 bytes, all 0x7F. The size in the prefix matches the size
  // given to the writer.
  std::vector<uint8_t> thumb(4 * 3 * 4, 0x7F);
  seeds.push_back({"backlog-thumb", with_size(4, 3, ComposeSlotFile(h, thumb.data(), 4, 3, vars->view()))});
  // Eight more entries of 5000 characters each make the header large.
  for (int i = 0; i < 8; ++i) h.backlog.push_back({"", "", "", std::string(5000, static_cast<char>('a' + i))});
  seeds.push_back({"full-header", with_size(0, 0, ComposeSlotFile(h, nullptr, 0, 0, vars->view()))});
  // This seed adds two free sprites to the full header, at slots 3 and 20, each given a name.
  h.free_sprites_stored = true;
  h.fixed[SsSpriteNames + 3] = "TACHI_MINA";
  h.fixed[SsSpriteNames + 20] = "TACHI_HARU";
  h.free_sprites[3] = {true, 200, 0, 100, 100, 160, 0};
  h.free_sprites[20] = {true, 600, 60, 550, 160, 255, 70};
  seeds.push_back({"free-sprites", with_size(0, 0, ComposeSlotFile(h, nullptr, 0, 0, vars->view()))});
  return seeds;
}

std::vector<Seed> make_system_file_seeds() {
  std::vector<Seed> seeds;
  struct State {
    // The buffers start zeroed, and the view points into them. Writes to s after the view is made
    // therefore show in the images composed later.
    uint8_t read_text[kSysReadTextSize] = {};
    uint8_t seen[kSysSeenCgSize] = {};
    uint8_t reserved[kSysReservedSize] = {};
    uint8_t flag_e[kSysFlagESize] = {};
    int32_t var_g[kSysVarGCount] = {};
    uint8_t var_b[kSysVarBSize] = {};
  };
  std::unique_ptr<State> s(new State);
  SystemFileView v{s->read_text, s->seen, s->reserved, s->flag_e, s->var_g, s->var_b};
  seeds.push_back({"zero", ComposeSystemFileImage("", v, false)});
  s->read_text[100] = 0x81;
  s->flag_e[124] = 0x80;
  s->var_g[58] = 100;
  s->var_g[67] = 200;
  s->var_b[5] = 3;
  // The marked image is composed with the flag set and with a few bytes and variables set to
  // nonzero values.
  const std::string marked = ComposeSystemFileImage("", v, true);
  seeds.push_back({"marked", marked});
  // This seed is cut 10 bytes past the start of the B variables, so its end is missing.
  seeds.push_back({"short-b", marked.substr(0, kSysOffVarB + 10)});
  return seeds;
}
