#include "config_writer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/engine_config.h"
#include "tool_text.h"

namespace vtool {

namespace {

void put(std::string& b, ConfigFieldType t, int at, long v) {
  uint32_t u = static_cast<uint32_t>(v);
  int n = (t == CfU8 || t == CfI8) ? 1 : (t == CfU16 || t == CfI16) ? 2 : 4;
  for (int k = 0; k < n; ++k) b[at + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
}

bool fits(ConfigFieldType t, long v) {
  switch (t) {
    case CfU8: return v >= 0 && v <= 255;
    case CfI8: return v >= -128 && v <= 127;
    case CfU16: return v >= 0 && v <= 65535;
    case CfI16: return v >= -32768 && v <= 32767;
    case CfI32: return v >= INT32_MIN && v <= INT32_MAX;
    case CfText: return false;
  }
  return false;
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

std::string unquote(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

std::vector<std::string> split_list(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t c = s.find(',', start);
    out.push_back(trim(s.substr(start, c == std::string::npos ? std::string::npos : c - start)));
    if (c == std::string::npos) break;
    start = c + 1;
  }
  return out;
}

bool parse_number(const std::string& s, long& v) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long x = std::strtoll(s.c_str(), &end, 0);
  if (errno != 0 || !end || *end != '\0') return false;
  if (x < INT32_MIN || x > UINT32_MAX) return false;
  v = static_cast<long>(x);
  return true;
}

bool put_text(std::string& b, int at, int n, const std::string& utf8, std::string& err) {
  std::string sjis;
  if (!utf8_to_cp932(utf8, sjis)) {
    err = "text cannot be written in CP932";
    return false;
  }
  if (static_cast<int>(sjis.size()) > n) {
    err = "text of " + std::to_string(sjis.size()) + " bytes does not fit " + std::to_string(n) + " bytes";
    return false;
  }
  std::memset(&b[at], 0, static_cast<size_t>(n));
  std::memcpy(&b[at], sjis.data(), sjis.size());
  return true;
}

// Element positions of a named field in value order.
struct Slot {
  ConfigFieldType type;
  int at;
  int text_size;
};
std::vector<Slot> field_slots(const ConfigFieldDef& f) {
  std::vector<Slot> out;
  for (int r = 0; r < f.run_count; ++r)
    for (int k = 0; k < f.runs[r].count; ++k)
      out.push_back({f.runs[r].type, f.runs[r].offset + k * f.runs[r].stride, f.runs[r].text_size});
  return out;
}

bool set_named(std::string& b, const ConfigFieldDef& f, const std::string& value, std::string& err) {
  std::vector<Slot> slots = field_slots(f);
  std::vector<std::string> items = slots.size() == 1 ? std::vector<std::string>{trim(value)} : split_list(value);
  if (items.size() > slots.size()) {
    err = std::string(f.name) + " takes at most " + std::to_string(slots.size()) + " values";
    return false;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const Slot& s = slots[i];
    if (s.type == CfText) {
      if (!put_text(b, s.at, s.text_size, unquote(items[i]), err)) return false;
      continue;
    }
    long v = 0;
    if (!parse_number(items[i], v)) {
      err = "'" + items[i] + "' is not a number";
      return false;
    }
    if (!fits(s.type, v)) {
      err = "value " + items[i] + " does not fit the field";
      return false;
    }
    put(b, s.type, s.at, v);
  }
  return true;
}

}  // namespace

std::string DefaultConfigBytes() {
  std::string b(kConfigFileSize, '\0');
  std::string err;
  static const char* const defaults =
      "GameName = varo game\n"
      "WindowTitle = varo\n"
      "ScreenPreset = 1\n"
      "ScreenWidth = 800\n"
      "ScreenHeight = 600\n"
      "MessageFontBaseSize = 24\n"
      "TextWindowLayout = 24,30,30,4,780,150,10,440,720,120,30,15\n"
      "FullScreenTextLayout = 24,30,30,16,800,600,0,0,720,540,40,30\n"
      "NamePlateOffset = 20,-40\n"
      "NamePlateImageSize = 200,36\n"
      "NamePlateTextOffset = 12,6\n"
      "UserSettingDefaults = 200,255,255,255,255,255,0,0,0,1,0,1,0,0,0,0,0,0,0,0,0,0,"
      "255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,"
      "255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255\n"
      "TextColourDefaults = 0xFFFFFF,0xC0C0FF,0xFFFFFF,0xFFFFFF,0xFFFFFF,0xFFFFFF,0xFFFFFF,0xFFFFFF\n";
  ApplyConfigDescription(defaults, b, err);
  return b;
}

bool ApplyConfigDescription(const std::string& description, std::string& bytes, std::string& error) {
  if (bytes.size() != static_cast<size_t>(kConfigFileSize)) bytes.resize(kConfigFileSize, '\0');
  bool preset_given = false, size_given = false;
  size_t pos = 0;
  int line_no = 0;
  while (pos <= description.size()) {
    size_t nl = description.find('\n', pos);
    std::string line = description.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? description.size() + 1 : nl + 1;
    ++line_no;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    size_t eq = t.find('=');
    auto fail = [&](const std::string& msg) {
      error = "line " + std::to_string(line_no) + ": " + msg;
      return false;
    };
    if (eq == std::string::npos) return fail("expected NAME = VALUE");
    std::string name = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
    std::string err;
    if (!name.empty() && name[0] == '@') {
      size_t colon = name.find(':');
      if (colon == std::string::npos) return fail("raw field needs @OFFSET:TYPE");
      long off = 0;
      if (!parse_number(trim(name.substr(1, colon - 1)), off) || off < 0 || off >= kConfigFileSize)
        return fail("bad offset '" + name.substr(1, colon - 1) + "'");
      std::string type = trim(name.substr(colon + 1));
      ConfigFieldType ft;
      int width = 0, text_n = 0;
      if (type == "u8") ft = CfU8, width = 1;
      else if (type == "i8") ft = CfI8, width = 1;
      else if (type == "u16") ft = CfU16, width = 2;
      else if (type == "i16") ft = CfI16, width = 2;
      else if (type == "i32") ft = CfI32, width = 4;
      else if (type.rfind("text", 0) == 0) {
        long n = 0;
        if (!parse_number(trim(type.substr(4)), n) || n <= 0) return fail("bad text size in '" + type + "'");
        ft = CfText, width = static_cast<int>(n), text_n = static_cast<int>(n);
      } else {
        return fail("unknown type '" + type + "'");
      }
      if (off + width > kConfigFileSize) return fail("field runs past byte 4096");
      if (ft == CfText) {
        if (!put_text(bytes, static_cast<int>(off), text_n, unquote(value), err)) return fail(err);
      } else {
        long v = 0;
        if (!parse_number(value, v)) return fail("'" + value + "' is not a number");
        if (!fits(ft, v)) return fail("value " + value + " does not fit " + type);
        put(bytes, ft, static_cast<int>(off), v);
      }
      if (off <= 520 && off + width > 520) preset_given = true;
      continue;
    }
    const ConfigFieldDef* found = nullptr;
    for (const ConfigFieldDef* f = kConfigFields; f->name; ++f)
      if (name == f->name) found = f;
    if (!found) return fail("unknown field '" + name + "'");
    if (!set_named(bytes, *found, value, err)) return fail(err);
    if (name == "ScreenPreset") preset_given = true;
    if (name == "ScreenWidth" || name == "ScreenHeight") size_given = true;
  }
  // A size given without a preset is meant to be used: the preset byte then says "take 512/514".
  if (size_given && !preset_given) bytes[520] = 4;
  return true;
}

bool BuildConfigFile(const std::string& description, std::string& bytes, std::string& error) {
  bytes = DefaultConfigBytes();
  return ApplyConfigDescription(description, bytes, error);
}

}  // namespace vtool
