#include "platform/settings_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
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
constexpr int64_t kMaxSettingsBytes = 16 << 20;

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
// (in headers) "[" and "]", (in names and values) "=", and a name's first "[", ";" or "#";
// blanks at either end are escaped so they survive trimming.
std::string escape(std::string_view utf8, bool header, bool name = false) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    bool edge_blank = (c == ' ' || c == '\t') && (i == 0 || i + 1 == utf8.size());
    // A name's first character would make its line a header or a comment.
    const bool line_mark = name && i == 0 && (c == '[' || c == ';' || c == '#');
    if (c < 0x20 || c == 0x7F || c == '%' || (header && (c == ']' || c == '[')) || (!header && c == '=') || edge_blank ||
        line_mark) {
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

// True when the bytes are UTF-8 text.
bool utf8_text(std::string_view s) {
  for (size_t i = 0, n = 0; i < s.size(); i += n)
    if ((n = utf8_char_len(s, i)) == 0) return false;
  return true;
}

// Reads a settings file's text (after its byte-order mark) in one pass: into sections, when
// given, the values of the lines that read, and gives the first line that does not read, said in
// words that follow "it is not a settings file: " ("" when every line reads). A line reads when
// it is blank, a comment (";" or "#" first), a section header "[...]", or NAME=VALUE under a
// header; the text is UTF-8 and holds no zero byte, as the store writes it. A zero byte is said
// before any line.
std::string parse_settings(std::string_view text, std::vector<SettingsSection>* sections) {
  std::string unread;
  size_t zero = std::string_view::npos;
  SettingsSection* current = nullptr;
  bool in_section = false;
  size_t pos = 0;
  for (int number = 1; pos < text.size(); ++number) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    const auto fault = [&unread, number](const char* what) {
      if (unread.empty()) unread = "line " + std::to_string(number) + what;
    };
    const size_t line_zero = raw.find('\0');
    if (line_zero != std::string_view::npos && zero == std::string_view::npos) zero = pos + line_zero;
    pos = end + 1;
    // A line that is no text is not read; a header of it leaves the values below it unread too.
    const bool utf8 = utf8_text(raw);
    if (!utf8) fault(" is not UTF-8 text");
    const bool readable = utf8 && line_zero == std::string_view::npos;
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      current = nullptr;
      if (line.back() != ']') {
        fault(" opens a section header \"[\" that does not close");
        continue;
      }
      in_section = true;
      if (!readable || !sections) continue;
      const std::string name = utf8_to_sjis(unescape(line.substr(1, line.size() - 2)));
      for (auto& s : *sections)
        if (sjis_equal_nocase(s.name, name)) current = &s;
      if (!current) current = &sections->emplace_back(SettingsSection{name, {}});
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      fault(" is neither a [section] header nor NAME=VALUE");
      continue;
    }
    if (!in_section) fault(" is NAME=VALUE before any [section] header");
    if (!readable || !current) continue;
    const std::string name = utf8_to_sjis(unescape(trim(line.substr(0, eq))));
    std::string value = utf8_to_sjis(unescape(trim(line.substr(eq + 1))));
    bool replaced = false;
    for (auto& v : current->values) {
      if (sjis_equal_nocase(v.first, name)) {
        v.second = value;
        replaced = true;
      }
    }
    if (!replaced) current->values.emplace_back(name, std::move(value));
  }
  if (zero != std::string_view::npos) return "byte " + std::to_string(zero + 1) + " is a zero byte, which no text holds";
  return unread;
}

// Reads the settings file's text (without a UTF-8 byte-order mark): 0 read, 1 there is no file (nor a folder in its way), -1 it is
// there (or cannot be looked at) and cannot be read; reason then says why, in the system's words.
int read_settings_text(const std::string& path, std::string& text, std::string& reason) {
  errno = 0;
  if (read_os_file(path, text, kMaxSettingsBytes) == 0) {
    // A byte-order mark that an editor put before the first line is no part of it.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return 0;
  }
  const int read_error = errno;
  struct stat st{};
  const bool there = stat(path.c_str(), &st) == 0;
  if (!there && (errno == ENOENT || errno == ENOTDIR)) return 1;
  // A file that opens but is no regular file, or is too large, leaves no error number of its own.
  int why = read_error;
  if (there && S_ISDIR(st.st_mode)) why = EISDIR;
  else if (there && S_ISREG(st.st_mode) && st.st_size > kMaxSettingsBytes) why = EFBIG;
  else if (why == 0) why = there ? EINVAL : errno;
  reason = std::strerror(why != 0 ? why : EIO);
  return -1;
}

void load() {
  if (SettingsLoaded) return;
  SettingsLoaded = true;
  SettingsSections.clear();
  SettingsUnreadable = false;
  std::string text;
  if (const int rc = read_settings_text(settings_file_path(), text, SettingsReadFailure); rc != 0) {
    SettingsUnreadable = rc < 0;
    return;
  }
  // A file named for the store (VARO_SETTINGS_FILE, --settings) of which a line does not read is
  // read as far as it does, and never replaced: it may be another file named by mistake, a script
  // or a picture. The store's own file in the user's settings folder holds nothing else, and a
  // line of it that does not read (a hand edit gone wrong) is left out when it is next written, so
  // the player's settings are still kept.
  const std::string unread = parse_settings(text, &SettingsSections);
  const char* env = std::getenv("VARO_SETTINGS_FILE");
  const bool named = !SettingsFileOverride.empty() || (env && *env);
  if (named && !unread.empty()) {
    SettingsUnreadable = true;
    SettingsReadFailure = "it is not a settings file: " + unread;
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
      text += escape(sjis_to_utf8(v.first), false, true) + "=" + escape(sjis_to_utf8(v.second), false) + "\n";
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

std::string settings_file_refusal(const std::string& os_path) {
  std::string text, reason;
  if (read_settings_text(os_path, text, reason) < 0) return reason;
  if (const std::string unread = parse_settings(text, nullptr); !unread.empty()) return "it is not a settings file: " + unread;
  return std::string();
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
