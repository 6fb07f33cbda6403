// The name-entry line editor (see name_entry.h).
#include "screens/name_entry.h"

#include <cstdint>

#include "platform/font.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/sjis.h"

namespace {

constexpr int kKeyEscape = 1, kKeyBackspace = 14, kKeyEnter = 28, kKeyPadEnter = 156;

struct KeyInput {
  int handle = 0;  // 0: none
  int max_chars = 0;
  int state = KeyInputEditing;
  std::string text;
  bool held[4] = {};  // Escape, Backspace, Enter, keypad Enter at the last check
};
KeyInput g_entry;
int g_next_handle = 1;

const int kKeys[4] = {kKeyEscape, kKeyBackspace, kKeyEnter, kKeyPadEnter};

int char_count(const std::string& s) {
  int n = 0;
  for (size_t i = 0; i < s.size(); i = sjis_next(s, i)) ++n;
  return n;
}

void drop_last_char(std::string& s) {
  size_t last = 0;
  for (size_t i = 0; i < s.size(); i = sjis_next(s, i)) last = i;
  if (!s.empty()) s.resize(last);
}

bool live(int handle) { return handle > 0 && g_entry.handle == handle; }

}  // namespace

int make_key_input(int max_chars) {
  g_entry = KeyInput();
  g_entry.handle = g_next_handle++;
  g_entry.max_chars = max_chars;
  std::string drop;
  while (take_text_input(drop) == 0) {
  }
  // A key held as the entry opens (the Enter that reached the command) is not a press.
  for (int k = 0; k < 4; ++k) g_entry.held[k] = is_key_down(kKeys[k]) != 0;
  return g_entry.handle;
}

int set_active_key_input(int handle) { return live(handle) ? 0 : -1; }

int check_key_input(int handle) {
  if (!live(handle)) return KeyInputLost;
  KeyInput& e = g_entry;
  if (e.state != KeyInputEditing) return e.state;
  std::string typed;
  while (take_text_input(typed) == 0) {
    for (size_t i = 0; i < typed.size(); i = sjis_next(typed, i)) {
      size_t len = sjis_char_len(typed, i);
      unsigned char c = static_cast<unsigned char>(typed[i]);
      if (len == 1 && c < 0x20) continue;  // control characters are no text
      if (char_count(e.text) >= e.max_chars) break;
      e.text.append(typed, i, len);
    }
  }
  bool pressed[4];
  for (int k = 0; k < 4; ++k) {
    bool now = is_key_down(kKeys[k]) != 0;
    pressed[k] = now && !e.held[k];
    e.held[k] = now;
  }
  // While the input method composes, these keys are its own (Escape drops the composition,
  // Enter commits it): the entry acts on them only afterwards.
  std::string composing;
  if (get_text_composition(composing)) return e.state;
  if (pressed[1]) drop_last_char(e.text);
  if (pressed[2] || pressed[3])
    e.state = KeyInputFinished;
  else if (pressed[0])
    e.state = KeyInputCancelled;
  return e.state;
}

std::string get_key_input_text(int handle) { return live(handle) ? g_entry.text : std::string(); }

void draw_key_input(int x, int y, int handle) {
  if (!live(handle)) return;
  int size = get_default_font_size();
  if (size <= 0) size = 16;
  draw_text(x, y, g_entry.text, 0xFFFFFFFF);
  int end = x + get_text_width(g_entry.text);
  // The input method's composition follows the text, underlined.
  std::string composing;
  if (get_text_composition(composing)) {
    int w = get_text_width(composing);
    draw_text(end + 1, y, composing, 0xFFFFFFFF);
    draw_box(end + 1, y + size, end + 1 + w, y + size + 2, 0xFFFFFFFF, 1);
    end += w;
  }
  draw_box(end + 1, y, end + 3, y + size, 0xFFFFFFFF, 1);
  set_text_input_rect(x, y, end + 3 - x, size);
}

void draw_input_mode_text(int, int) {}

void delete_all_key_inputs() { g_entry = KeyInput(); }

void ResetKeyInputs() {
  g_entry = KeyInput();
  g_next_handle = 1;
}
