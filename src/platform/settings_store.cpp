#include "platform/settings_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"

namespace {

// One section of the file: its header text and its values, in file order. All texts are kept
// in Shift-JIS as the engine uses them; the file holds UTF-8.
struct SettingsSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> values;
};

std::string SettingsFileOverride;
bool SettingsLoaded = false;
// The file exists but could not be read: writes are refused so that it is never replaced by
// the few values of this run.
bool SettingsUnreadable = false;
// Why the file could not be read (the system's reason), while SettingsUnreadable.
std::string SettingsReadFailure;
// A write of the file failed, and the system's reason of the first one that did.
bool SettingsWriteFailed = false;
std::string SettingsWriteFailure;
std::vector<SettingsSection> SettingsSections;

std::string default_settings_file() {
  const char* env = std::getenv("VARO_SETTINGS_FILE");
  if (env && *env) return env;
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.config";
  }
  return base + "/varo/registry.ini";
}

// Escapes text for one line of the file: "%" + two hex digits for control bytes, "%",
// and (in headers) "]"; blanks at either end of a value are escaped so they survive trimming.
std::string escape(std::string_view utf8, bool header) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    bool edge_blank = (c == ' ' || c == '\t') && (i == 0 || i + 1 == utf8.size());
    if (c < 0x20 || c == 0x7F || c == '%' || (header && (c == ']' || c == '[')) || (!header && c == '=') || edge_blank) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() + 0 && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

void load() {
  if (SettingsLoaded) return;
  SettingsLoaded = true;
  SettingsSections.clear();
  SettingsUnreadable = false;
  std::string text;
  std::string path = settings_file_path();
  constexpr int64_t kMaxSettingsBytes = 16 << 20;
  errno = 0;
  if (read_os_file(path, text, kMaxSettingsBytes) != 0) {
    const int read_error = errno;
    struct stat st{};
    const bool there = stat(path.c_str(), &st) == 0;
    SettingsUnreadable = there || (errno != ENOENT && errno != ENOTDIR);
    // A file that opens but is no regular file, or is too large, leaves no error number of its own.
    int reason = read_error;
    if (there && S_ISDIR(st.st_mode)) reason = EISDIR;
    else if (there && S_ISREG(st.st_mode) && st.st_size > kMaxSettingsBytes) reason = EFBIG;
    else if (reason == 0) reason = there ? EINVAL : errno;
    SettingsReadFailure = std::strerror(reason != 0 ? reason : EIO);
    return;
  }
  SettingsSection* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        current = nullptr;
        continue;
      }
      std::string name = utf8_to_sjis(unescape(line.substr(1, line.size() - 2)));
      current = nullptr;
      for (auto& s : SettingsSections) {
        if (sjis_equal_nocase(s.name, name)) current = &s;
      }
      if (!current) {
        SettingsSections.push_back(SettingsSection{name, {}});
        current = &SettingsSections.back();
      }
      continue;
    }
    size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    std::string name = utf8_to_sjis(unescape(trim(line.substr(0, eq))));
    std::string value = utf8_to_sjis(unescape(trim(line.substr(eq + 1))));
    bool replaced = false;
    for (auto& v : current->values) {
      if (sjis_equal_nocase(v.first, name)) {
        v.second = value;
        replaced = true;
      }
    }
    if (!replaced) current->values.emplace_back(name, value);
  }
}

std::string section_name(std::string_view key, std::string_view section) {
  std::string name(key);
  if (!name.empty() && sjis_rfind(name, '\\') != name.size() - 1) name += '\\';
  name += section;
  return name;
}

const std::string* find_value(std::string_view key, std::string_view section, std::string_view name) {
  load();
  std::string sname = section_name(key, section);
  for (const auto& s : SettingsSections) {
    if (!sjis_equal_nocase(s.name, sname)) continue;
    for (const auto& v : s.values) {
      if (sjis_equal_nocase(v.first, name)) return &v.second;
    }
  }
  return nullptr;
}

void note_write_failure(const std::string& reason) {
  if (SettingsWriteFailed) return;
  SettingsWriteFailed = true;
  SettingsWriteFailure = reason;
}

int save() {
  if (SettingsUnreadable) {
    note_write_failure(SettingsReadFailure);
    return -1;
  }
  std::string text;
  for (const auto& s : SettingsSections) {
    text += "[" + escape(sjis_to_utf8(s.name), true) + "]\n";
    for (const auto& v : s.values) {
      text += escape(sjis_to_utf8(v.first), false) + "=" + escape(sjis_to_utf8(v.second), false) + "\n";
    }
    text += "\n";
  }
  std::string path = settings_file_path();
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    // Make the folder (and its parent, ~/.config) when missing.
    std::string dir = path.substr(0, slash);
    size_t parent_slash = dir.rfind('/');
    if (parent_slash != std::string::npos && parent_slash > 0) mkdir(dir.substr(0, parent_slash).c_str(), 0700);
    mkdir(dir.c_str(), 0700);
  }
  if (write_os_file_atomic(path, text.data(), text.size()) != 0) {
    note_write_failure(file_error_reason());
    return -1;
  }
  return 0;
}

int store(std::string_view key, std::string_view section, std::string_view name, std::string_view value) {
  load();
  std::string sname = section_name(key, section);
  SettingsSection* target = nullptr;
  for (auto& s : SettingsSections) {
    if (sjis_equal_nocase(s.name, sname)) target = &s;
  }
  if (!target) {
    SettingsSections.push_back(SettingsSection{sname, {}});
    target = &SettingsSections.back();
  }
  bool replaced = false;
  for (auto& v : target->values) {
    if (sjis_equal_nocase(v.first, name)) {
      v.second = std::string(value);
      replaced = true;
    }
  }
  if (!replaced) target->values.emplace_back(std::string(name), std::string(value));
  return save();
}

}  // namespace

int settings_read_int(std::string_view key, std::string_view section, std::string_view name, int def) {
  const std::string* v = find_value(key, section, name);
  if (!v) return def;
  std::string_view s = trim(*v);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return def;
  long long n = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return def;
    n = n * 10 + (s[i] - '0');
    if (n > static_cast<long long>(INT_MAX) + 1) return def;
  }
  if (negative) n = -n;
  if (n > INT_MAX || n < INT_MIN) return def;
  return static_cast<int>(n);
}

std::string settings_read_string(std::string_view key, std::string_view section, std::string_view name,
                                 std::string_view def) {
  const std::string* v = find_value(key, section, name);
  return v ? *v : std::string(def);
}

int settings_write_int(std::string_view key, std::string_view section, std::string_view name, int value) {
  return store(key, section, name, std::to_string(value));
}

int settings_write_string(std::string_view key, std::string_view section, std::string_view name,
                          std::string_view value) {
  return store(key, section, name, value);
}

bool settings_write_failed(std::string* reason) {
  if (reason) *reason = SettingsWriteFailed ? SettingsWriteFailure : std::string();
  return SettingsWriteFailed;
}

void settings_set_file(const std::string& os_path) {
  SettingsFileOverride = os_path;
  SettingsWriteFailed = false;
  SettingsWriteFailure.clear();
  settings_reload();
}

std::string settings_file_path() {
  return SettingsFileOverride.empty() ? default_settings_file() : SettingsFileOverride;
}

void settings_reload() {
  SettingsLoaded = false;
  SettingsUnreadable = false;
  SettingsReadFailure.clear();
  SettingsSections.clear();
}

void reset_settings_store() {
  SettingsFileOverride.clear();
  SettingsLoaded = false;
  SettingsUnreadable = false;
  SettingsReadFailure.clear();
  SettingsWriteFailed = false;
  SettingsWriteFailure.clear();
  SettingsSections.clear();
}
