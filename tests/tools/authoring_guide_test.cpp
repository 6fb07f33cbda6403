// The author's guide (docs/*.md) proves what it shows with the real author tools and engine:
// every script, definition, settings and input example is fed to varo-tool or varo-headless,
// every command keyword of the compiler appears in the guide's command table in a form that
// compiles, every settings name is named, and the small game is built from the guide's own
// commands and its first page shows its first text line.
//
// Fenced examples carry what they are after the opening fence: "```script FILE.s",
// "```def FILE.s" (a definition file), "```config FILE.txt" (a settings description),
// "```input FILE.txt" (a varo-headless input file) or "```sh" (commands); the word "game" marks
// the blocks of the small game. A fence of any other kind fails the check, so nothing the guide
// shows escapes it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine_config.h"
#include "platform/image_decode.h"
#include "platform/sjis.h"
#include "script/script_format.h"
#include "sound_writer.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = VARO_BINARY_DIR;
const std::string kPath = kBin + "/tools:" + kBin + "/src";

struct Example {
  std::string doc;   // file name under docs/
  int line = 0;      // 1-based line of the opening fence
  std::string kind;  // script, def, config, input, sh
  std::string file;  // the file name the example stands for ("" for sh)
  bool game = false;
  std::string text;
  std::string where() const { return "docs/" + doc + ":" + std::to_string(line); }
};

std::vector<std::string> guide_files() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(std::string(VARO_SOURCE_DIR) + "/docs"))
    if (e.path().extension() == ".md") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string doc_text(const std::string& name) {
  std::string text;
  EXPECT_TRUE(testsupport::read_file(std::string(VARO_SOURCE_DIR) + "/docs/" + name, text)) << name;
  return text;
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Every fenced block of every guide file, in order.
std::vector<Example> examples() {
  std::vector<Example> out;
  for (const std::string& doc : guide_files()) {
    std::istringstream in(doc_text(doc));
    std::string line;
    int n = 0;
    Example* open = nullptr;
    while (std::getline(in, line)) {
      ++n;
      if (line.rfind("```", 0) != 0) {
        if (open) open->text += line + "\n";
        continue;
      }
      if (open) {
        open = nullptr;
        continue;
      }
      Example e;
      e.doc = doc;
      e.line = n;
      std::vector<std::string> w = words(line.substr(3));
      if (!w.empty()) e.kind = w[0];
      for (size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "game")
          e.game = true;
        else if (e.file.empty())
          e.file = w[i];
      }
      out.push_back(e);
      open = &out.back();
    }
    EXPECT_EQ(open, nullptr) << "docs/" << doc << ": a fence is not closed";
  }
  return out;
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs a shell command in dir with the built tools and programs first on PATH.
Outcome run(const std::string& dir, const std::string& command) {
  const std::string script = dir + "/.cmd.sh";
  EXPECT_TRUE(testsupport::write_file(script, "set -e\nexport PATH='" + kPath + "':\"$PATH\"\n" + command + "\n"));
  const std::string cmd = "cd '" + dir + "' && sh .cmd.sh >.out 2>.err";
  const int rc = std::system(cmd.c_str());
  Outcome r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  testsupport::read_file(dir + "/.out", r.out);
  testsupport::read_file(dir + "/.err", r.err);
  return r;
}

bool write_example(const std::string& dir, const Example& e) {
  if (e.file.empty() || e.file.find('/') != std::string::npos) return false;
  return testsupport::write_file(dir + "/" + e.file, e.text);
}

}  // namespace

TEST(AuthoringGuide, EveryFencedExampleSaysWhatItIs) {
  const std::vector<Example> all = examples();
  ASSERT_GT(all.size(), 10u);
  for (const Example& e : all) {
    const bool known = e.kind == "script" || e.kind == "def" || e.kind == "config" || e.kind == "input" ||
                       e.kind == "sh";
    EXPECT_TRUE(known) << e.where() << ": fence kind '" << e.kind << "' is not checked";
    if (e.kind != "sh") {
      EXPECT_FALSE(e.file.empty()) << e.where() << ": the example names no file";
    }
  }
}

// Each script and definition example compiles on its own with `varo-tool compile --utf8`, with
// the last "_DEF.s" example before it in the same file as its global definitions.
TEST(AuthoringGuide, EveryScriptAndDefinitionExampleCompiles) {
  int compiled = 0;
  std::map<std::string, std::string> defs;  // doc -> text of its last _DEF.s example so far
  for (const Example& e : examples()) {
    if (e.kind != "script" && e.kind != "def") continue;
    SCOPED_TRACE(e.where());
    const std::string dir = testsupport::make_temp_dir("guide");
    ASSERT_TRUE(write_example(dir, e)) << e.file;
    std::string args = "--utf8";
    if (defs.count(e.doc) && e.file != "_DEF.s") {
      ASSERT_TRUE(testsupport::write_file(dir + "/guide_DEF.s", defs[e.doc]));
      args += " --defs guide_DEF.s";
    }
    Outcome r = run(dir, "mkdir -p out && varo-tool compile " + args + " -o out '" + e.file + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (e.file == "_DEF.s") defs[e.doc] = e.text;
    ++compiled;
  }
  EXPECT_GE(compiled, 15);
}

TEST(AuthoringGuide, EverySettingsExampleIsWritten) {
  int written = 0;
  for (const Example& e : examples()) {
    if (e.kind != "config") continue;
    SCOPED_TRACE(e.where());
    const std::string dir = testsupport::make_temp_dir("guide");
    ASSERT_TRUE(write_example(dir, e)) << e.file;
    Outcome r = run(dir, "varo-tool config '" + e.file + "' -o _CONFIG.VRO");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Authors write names: a raw @OFFSET:TYPE line in an example would teach the bytes instead.
    std::istringstream lines(e.text);
    for (std::string line; std::getline(lines, line);) {
      const size_t first = line.find_first_not_of(" \t");
      EXPECT_FALSE(first != std::string::npos && line[first] == '@') << "a raw byte line: " << line;
    }
    ++written;
  }
  EXPECT_GE(written, 2);
}

// The command table of docs/authoring.md: its first column holds forms such as `@BG BG01,1`.
// All of them compile, and every command keyword of the compiler is the keyword of one of them.
TEST(AuthoringGuide, EveryCommandKeywordHasAFormThatCompiles) {
  std::istringstream in(doc_text("authoring.md"));
  std::vector<std::string> forms;
  bool in_table = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| form |", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    if (line.rfind("|", 0) != 0) break;
    const size_t end = line.find(" |", 1);
    const std::string cell = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    for (size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a + 1)) {
      const size_t b = cell.find('`', a + 1);
      if (b == std::string::npos) break;
      const std::string code = cell.substr(a + 1, b - a - 1);
      if (!code.empty() && code[0] == '@') forms.push_back(code);
      a = b;
    }
  }
  ASSERT_GT(forms.size(), 100u);

  // One script holds every form; a choice header needs its block, a GO its label, a BREAK the
  // choice item it ends.
  std::string script;
  for (const std::string& f : forms) {
    const std::string up = sjis_upper(f.substr(1));
    if (up == "BREAK") {
      script += "@SELECT\n{\n<item\n" + f + "\n}\n";
      continue;
    }
    script += f + "\n";
    for (const char* h : {"SELECT", "CLICKMAP", "SWITCH", "CJMP"})
      if (up.rfind(h, 0) == 0) script += "{\n<item\n}\n";
    if (up.rfind("GO ", 0) == 0) script += ":" + up.substr(3) + "\n";
    // A test governs the block after it.
    for (const char* t : {"IF ", "ELSE", "LOOP"})
      if (up.rfind(t, 0) == 0 && up.find_first_of("@!") == std::string::npos) script += "{\n}\n";
  }
  const std::string dir = testsupport::make_temp_dir("guide");
  ASSERT_TRUE(testsupport::write_file(dir + "/forms.s", script));
  Outcome r = run(dir, "varo-tool compile --utf8 -o . forms.s");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  for (int k = 0; k < CommandKeywordCount; ++k) {
    const CommandKeyword& kw = CommandKeywordTable[k];
    if (kw.opcode == OP_UNKNOWN_COMMAND) continue;  // the table's end mark, not a command
    bool shown = false;
    for (const std::string& f : forms) shown = shown || FindCommandKeyword(sjis_upper(f.substr(1))) == k;
    EXPECT_TRUE(shown) << "no form of the command keyword \"" << kw.text << "\" in the command table";
  }
}

namespace {

// A name of `varo-tool config --help` and the number of values it takes.
struct SettingsName {
  std::string name;
  int values = 1;
};

// Every name the real settings tool lists in its help, in the help's order.
std::vector<SettingsName> settings_tool_names() {
  const std::string dir = testsupport::make_temp_dir("guide-names");
  Outcome r = run(dir, "varo-tool config --help");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<SettingsName> out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    // "  NAME (N)   help", "  NAME (N rectangles)   help" (4 values each), "  NAME (N pairs)
    // help" (2 each) or "  NAME   help"
    if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
    size_t end = 2;
    while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end]))) ++end;
    SettingsName n;
    n.name = line.substr(2, end - 2);
    if (line.compare(end, 2, " (") == 0) {
      char* unit = nullptr;
      n.values = static_cast<int>(std::strtol(line.c_str() + end + 2, &unit, 10));
      if (std::strncmp(unit, " rectangle", 10) == 0) n.values *= 4;
      else if (std::strncmp(unit, " pair", 5) == 0) n.values *= 2;
    }
    out.push_back(n);
  }
  return out;
}

// A row of a settings table ("| name | default | what |") of the guide.
struct SettingsRow {
  std::string where;
  std::string name;
  std::vector<std::string> values;  // the default, one value each
};

std::vector<std::string> code_spans(const std::string& cell, std::vector<std::string>* after = nullptr) {
  std::vector<std::string> spans;
  for (size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a + 1)) {
    const size_t b = cell.find('`', a + 1);
    if (b == std::string::npos) break;
    spans.push_back(cell.substr(a + 1, b - a - 1));
    if (after) {
      const size_t next = cell.find('`', b + 1);
      after->push_back(cell.substr(b + 1, next == std::string::npos ? std::string::npos : next - b - 1));
    }
    a = b;
  }
  return spans;
}

// The default cell holds values as the description writes them, in code spans, each optionally
// followed by " xN" (that value N times): "`0xFFFFFF`, `0xC0C0FF`, `0xFFFFFF` x6".
std::vector<std::string> default_values(const std::string& cell) {
  std::vector<std::string> after, out;
  const std::vector<std::string> spans = code_spans(cell, &after);
  for (size_t i = 0; i < spans.size(); ++i) {
    int times = 1;
    const size_t x = after[i].find(" x");
    if (x != std::string::npos) times = std::atoi(after[i].c_str() + x + 2);
    std::vector<std::string> items;
    std::string item;
    std::istringstream list(spans[i]);
    while (std::getline(list, item, ',')) items.push_back(item);
    if (spans[i].empty() || spans[i].back() == ',') items.push_back("");
    for (int k = 0; k < times; ++k) out.insert(out.end(), items.begin(), items.end());
  }
  return out;
}

std::vector<SettingsRow> settings_rows() {
  std::vector<SettingsRow> rows;
  for (const std::string& doc : guide_files()) {
    std::istringstream in(doc_text(doc));
    bool in_table = false;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      if (line.rfind("| name | default |", 0) == 0) {
        in_table = true;
        continue;
      }
      if (!in_table) continue;
      if (line.rfind("|", 0) != 0) {
        in_table = false;
        continue;
      }
      if (line.rfind("|---", 0) == 0) continue;
      std::vector<std::string> cells;
      std::string cell;
      std::istringstream split(line.substr(1));
      while (std::getline(split, cell, '|')) cells.push_back(cell);
      SettingsRow r;
      r.where = "docs/" + doc + ":" + std::to_string(n);
      const std::vector<std::string> names = cells.empty() ? std::vector<std::string>() : code_spans(cells[0]);
      if (names.size() == 1) r.name = names[0];
      if (cells.size() > 1) r.values = default_values(cells[1]);
      rows.push_back(r);
    }
  }
  return rows;
}

}  // namespace

// Every name the settings tool takes stands in a settings table of the guide with its default,
// and each default the guide gives is the one the tool writes: a description of that name and
// its default alone gives the same file as an empty description.
TEST(AuthoringGuide, EverySettingsNameHasItsTrueDefault) {
  const std::vector<SettingsName> names = settings_tool_names();
  ASSERT_GT(names.size(), 150u);
  const std::vector<SettingsRow> rows = settings_rows();
  const std::string dir = testsupport::make_temp_dir("guide-defaults");
  ASSERT_TRUE(testsupport::write_file(dir + "/empty.txt", ""));
  Outcome r = run(dir, "varo-tool config empty.txt -o EMPTY.VRO");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string empty;
  ASSERT_TRUE(testsupport::read_file(dir + "/EMPTY.VRO", empty));

  // One description for each row: the name and its default alone, written in one shell run.
  struct Check {
    const SettingsRow* row;
    std::string line;
  };
  std::vector<Check> checks;
  std::string commands;
  for (const SettingsName& n : names) {
    int shown = 0;
    for (const SettingsRow& row : rows) {
      if (row.name != n.name) continue;
      ++shown;
      SCOPED_TRACE(row.where + ": " + n.name);
      ASSERT_FALSE(row.values.empty()) << "no default";
      // A single value stands for every value of the name.
      std::vector<std::string> values = row.values;
      if (values.size() == 1) values.assign(static_cast<size_t>(n.values), values[0]);
      EXPECT_EQ(values.size(), static_cast<size_t>(n.values)) << "the default gives another count of values";
      std::string line = n.name + " = ";
      for (size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + values[i];
      const std::string base = "one" + std::to_string(checks.size());
      // The size names would switch the preset to "a size of its own" without the preset's line.
      ASSERT_TRUE(testsupport::write_file(dir + "/" + base + ".txt", "ScreenPreset = 1\n" + line + "\n"));
      commands += "varo-tool config " + base + ".txt -o " + base + ".VRO\n";
      checks.push_back({&row, line});
    }
    EXPECT_GT(shown, 0) << n.name << " has no row in a settings table of docs/";
  }
  Outcome all = run(dir, commands);
  ASSERT_EQ(all.status, 0) << all.err;
  for (size_t i = 0; i < checks.size(); ++i) {
    std::string bytes;
    ASSERT_TRUE(testsupport::read_file(dir + "/one" + std::to_string(i) + ".VRO", bytes));
    EXPECT_TRUE(bytes == empty) << checks[i].row->where << ": the default the tool writes is not "
                                << checks[i].line;
  }
  for (const SettingsRow& row : rows) {
    bool known = false;
    for (const SettingsName& n : names) known = known || n.name == row.name;
    EXPECT_TRUE(known) << row.where << ": \"" << row.name << "\" is no name of varo-tool config";
  }
}

TEST(AuthoringGuide, NamesEverySettingsKey) {
  std::string text;
  for (const std::string& doc : guide_files()) text += doc_text(doc);
  int named = 0;
  for (const ConfigFieldDef* f = kConfigFields; f->name; ++f, ++named)
    EXPECT_NE(text.find(std::string("`") + f->name + "`"), std::string::npos) << f->name << " is not in docs/";
  EXPECT_GT(named, 40);
}

namespace {

// The name plate the guide asks for: SYS_NP of 200 x 36.
constexpr int kSmallGamePlateW = 200, kSmallGamePlateH = 36;

// The pictures and sounds the small game asks its author to bring, drawn and synthesised here.
void bring_small_game_media(const std::string& dir) {
  auto picture = [&](const std::string& name, int w, int h, auto colour) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) colour(x, y, &px[(static_cast<size_t>(y) * w + x) * 4]);
    std::vector<uint8_t> png;
    ASSERT_TRUE(encode_png(px.data(), w, h, w * 4, true, &png));
    ASSERT_TRUE(testsupport::write_file(dir + "/" + name + ".png", std::string(png.begin(), png.end())));
  };
  auto flat = [](uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    return [=](int, int, uint8_t* p) { p[0] = b, p[1] = g, p[2] = r, p[3] = a; };
  };
  picture("BG01", 800, 600, [](int, int y, uint8_t* p) { p[0] = 250, p[1] = static_cast<uint8_t>(150 + y / 6), p[2] = 90, p[3] = 255; });
  picture("BG02", 800, 600, [](int x, int, uint8_t* p) { p[0] = 80, p[1] = 60, p[2] = static_cast<uint8_t>(120 + x / 8), p[3] = 255; });
  picture("MINA", 300, 500, [](int x, int y, uint8_t* p) {
    const double dx = (x - 150) / 120.0, dy = (y - 250) / 230.0;
    const bool in = dx * dx + dy * dy <= 1.0;
    p[0] = 180, p[1] = 150, p[2] = 255, p[3] = in ? 255 : 0;
  });
  picture("SYS_TW", 780, 150, flat(80, 20, 10, 200));
  picture("SYS_NP", kSmallGamePlateW, kSmallGamePlateH, flat(20, 20, 120, 220));
  picture("SYS_PANEL", 400, 120, flat(140, 60, 30, 230));
  auto sound = [&](const std::string& path, double hz, double seconds) {
    std::string ogg;
    ASSERT_TRUE(vtool::encode_ogg_vorbis(vtool::make_sine(22050, 1, seconds, hz, 8000), ogg));
    fs::create_directories(fs::path(dir + "/" + path).parent_path());
    ASSERT_TRUE(testsupport::write_file(dir + "/" + path, ogg));
  };
  sound("se/KANE.ogg", 1320, 0.5);
  sound("cv/MINA01.ogg", 990, 1.0);
  sound("ogm/BGM01.OGG", 440, 3.0);
}

// What a variant of the small game shows in full-width blanks instead: nothing, the first text
// line of its first script, or the player names of its settings file (the speaker's name).
enum class Blank { kNothing, kFirstText, kNames };

// The same count of full-width blanks as text has characters (text is UTF-8).
std::string blanks_for(const std::string& text) {
  std::string blanks;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) blanks += "　";
  return blanks;
}

// Builds the small game in dir from the guide's own files and commands, with what blank names
// shown as blanks (the same page without those glyphs). Returns the output of the last command
// (the headless run).
Outcome make_small_game(const std::string& dir, Blank blank = Blank::kNothing) {
  bring_small_game_media(dir);
  std::string commands;
  for (const Example& e : examples()) {
    if (!e.game) continue;
    if (e.kind == "sh") {
      commands += "(\n" + e.text + ")\n";
      continue;
    }
    std::string text = e.text;
    if ((blank == Blank::kFirstText && e.kind == "script") || (blank == Blank::kNames && e.kind == "config")) {
      std::istringstream in(e.text);
      std::string out, line;
      bool done = false;
      while (std::getline(in, line)) {
        const std::string special = "@*!<>:{}=\\#/;";
        if (!done && blank == Blank::kFirstText && !line.empty() && special.find(line[0]) == std::string::npos) {
          line = blanks_for(line);
          done = true;
        }
        if (!done && blank == Blank::kNames && line.rfind("DefaultNames", 0) == 0) {
          // Each name of the list becomes as many blanks.
          const size_t eq = line.find('=');
          std::string names = line.substr(eq + 1), blanked;
          std::istringstream list(names);
          for (std::string name; std::getline(list, name, ',');) {
            const size_t a = name.find_first_not_of(' '), b = name.find_last_not_of(' ');
            blanked += std::string(blanked.empty() ? " " : ", ") + (a == std::string::npos ? "" : blanks_for(name.substr(a, b - a + 1)));
          }
          line = line.substr(0, eq + 1) + blanked;
          done = true;
        }
        out += line + "\n";
      }
      EXPECT_TRUE(done) << e.where() << (blank == Blank::kFirstText ? ": no text line" : ": no DefaultNames line");
      text = out;
    }
    EXPECT_TRUE(testsupport::write_file(dir + "/" + e.file, text)) << e.where();
  }
  EXPECT_NE(commands, "") << "no commands of the small game";
  return run(dir, commands);
}

DecodedImage read_png(const std::string& path) {
  std::string bytes;
  DecodedImage img;
  EXPECT_TRUE(testsupport::read_file(path, bytes)) << path;
  EXPECT_TRUE(decode_png(bytes.data(), bytes.size(), &img)) << path;
  return img;
}

// The first picture the guide's commands write with --shot.
std::string first_shot_name() {
  for (const Example& e : examples()) {
    if (!e.game || e.kind != "sh") continue;
    const size_t at = e.text.find("--shot ");
    if (at == std::string::npos) continue;
    const size_t colon = e.text.find(':', at);
    const size_t end = e.text.find_first_of(" \n", colon);
    return e.text.substr(colon + 1, end - colon - 1);
  }
  return std::string();
}

}  // namespace

// The guide's small game, made by its own commands from its own files, shows its first text line
// on its first page: the shot differs from the same game whose first text line is blanks, and
// only inside the text window, where the settings file puts it.
TEST(AuthoringGuide, SmallGameIsBuiltFromItsOwnCommandsAndShowsItsFirstText) {
  const std::string shot = first_shot_name();
  ASSERT_NE(shot, "") << "the small game's commands write no --shot";
  const std::string a = testsupport::make_temp_dir("guide-game");
  const std::string b = testsupport::make_temp_dir("guide-blank");
  Outcome ra = make_small_game(a);
  ASSERT_EQ(ra.status, 0) << ra.err;
  Outcome rb = make_small_game(b, Blank::kFirstText);
  ASSERT_EQ(rb.status, 0) << rb.err;
  // Nothing the game itself names is missing.
  for (const char* name : {"BG01", "SYS_TW", "SYS_NP", "KANE", "BGM01", "_START"})
    EXPECT_EQ(ra.err.find(std::string(name)), std::string::npos) << name << " reported:\n" << ra.err;

  const DecodedImage page = read_png(a + "/game/" + shot), blank = read_png(b + "/game/" + shot);
  ASSERT_EQ(page.width, blank.width);
  ASSERT_EQ(page.height, blank.height);
  std::string config;
  ASSERT_TRUE(testsupport::read_file(a + "/game/_CONFIG.VRO", config));
  DecodeConfigFile(reinterpret_cast<const uint8_t*>(config.data()), config.size());
  const int32_t* l = EngineConfig.TextWindowLayout;  // picture w, h at [4], [5]; place at [6], [7]
  ASSERT_EQ(page.width, EngineConfig.ScreenWidth);
  int inside = 0, outside = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const size_t at = (static_cast<size_t>(y) * page.width + x) * 4;
      if (std::memcmp(&page.bgra[at], &blank.bgra[at], 4) == 0) continue;
      const bool in_window = x >= l[6] && x < l[6] + l[4] && y >= l[7] && y < l[7] + l[5];
      ++(in_window ? inside : outside);
    }
  EXPECT_GT(inside, 400) << "the first page shows no text";
  EXPECT_EQ(outside, 0);
}

// The small game's speaker name stands on its name plate: the first page differs from the same
// game whose player names are blanks only inside the plate picture SYS_NP, which the settings
// file places from the window's corner.
TEST(AuthoringGuide, SmallGameNameStandsOnItsPlate) {
  const std::string shot = first_shot_name();
  ASSERT_NE(shot, "") << "the small game's commands write no --shot";
  const std::string a = testsupport::make_temp_dir("guide-game");
  const std::string c = testsupport::make_temp_dir("guide-noname");
  Outcome ra = make_small_game(a);
  ASSERT_EQ(ra.status, 0) << ra.err;
  Outcome rc = make_small_game(c, Blank::kNames);
  ASSERT_EQ(rc.status, 0) << rc.err;
  const DecodedImage page = read_png(a + "/game/" + shot), blank = read_png(c + "/game/" + shot);
  ASSERT_EQ(page.width, blank.width);
  ASSERT_EQ(page.height, blank.height);
  std::string config;
  ASSERT_TRUE(testsupport::read_file(a + "/game/_CONFIG.VRO", config));
  DecodeConfigFile(reinterpret_cast<const uint8_t*>(config.data()), config.size());
  const int px = EngineConfig.TextWindowLayout[6] + EngineConfig.NamePlateOffset[0];
  const int py = EngineConfig.TextWindowLayout[7] + EngineConfig.NamePlateOffset[1];
  int name = 0, outside = 0, top = page.height, bottom = -1;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const size_t at = (static_cast<size_t>(y) * page.width + x) * 4;
      if (std::memcmp(&page.bgra[at], &blank.bgra[at], 4) == 0) continue;
      ++name;
      top = std::min(top, y), bottom = std::max(bottom, y);
      if (x < px || x >= px + kSmallGamePlateW || y < py || y >= py + kSmallGamePlateH) ++outside;
    }
  EXPECT_GT(name, 100) << "the first page shows no speaker's name";
  EXPECT_EQ(outside, 0) << "the name (rows " << top << ".." << bottom << ") runs past its plate (rows " << py << ".."
                        << py + kSmallGamePlateH - 1 << ")";
}

// Each input example drives the small game in varo-headless without a complaint, and does what
// its first comment line says: the variables and files its run leaves (the table below holds
// one row for each input example of the guide).
TEST(AuthoringGuide, EveryInputExampleDrivesTheSmallGame) {
  const struct {
    const char* file;
    std::vector<std::string> vars;   // "NAME VALUE" lines of --dump-vars
    std::vector<std::string> files;  // files in the game folder afterwards
  } expected[] = {
      // The first page turned, the first choice (空を見る: V2 = 1) taken, then a quick save into
      // the first slot of the quick-save page.
      {"clicks.txt", {"V2 1"}, {"save/save91.sav"}},
  };
  const std::string dir = testsupport::make_temp_dir("guide-input");
  Outcome built = make_small_game(dir);
  ASSERT_EQ(built.status, 0) << built.err;
  int driven = 0;
  for (const Example& e : examples()) {
    if (e.kind != "input") continue;
    SCOPED_TRACE(e.where());
    const std::string game = dir + "/game";
    fs::remove_all(game + "/save");
    ASSERT_TRUE(write_example(game, e));
    Outcome r = run(game, "varo-headless --frames 1200 --input '" + e.file + "' --dump-vars vars.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find(e.file + ":"), std::string::npos) << r.err;
    // The keys it presses meet no screen that lacks a picture of the game (the quick save's notice).
    EXPECT_EQ(r.err.find("not found"), std::string::npos) << r.err;
    std::string vars;
    ASSERT_TRUE(testsupport::read_file(game + "/vars.txt", vars));
    bool known = false;
    for (const auto& x : expected) {
      if (e.file != x.file) continue;
      known = true;
      for (const std::string& v : x.vars)
        EXPECT_NE(("\n" + vars).find("\n" + v + "\n"), std::string::npos) << "no \"" << v << "\" after the run:\n" << vars;
      for (const std::string& f : x.files) EXPECT_TRUE(fs::exists(game + "/" + f)) << f << " was not written";
    }
    EXPECT_TRUE(known) << e.file << " has no row of what its run leaves in this test";
    ++driven;
  }
  EXPECT_GE(driven, 1);
}
