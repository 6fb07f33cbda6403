#include "script_targets.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "extras/viewer.h"
#include "platform/sjis.h"
#include "screens/seltree.h"
#include "script/script_context.h"
#include "script/script_format.h"

namespace vtool {

namespace {

// The scripts of the build by member name, parsed (the images point into the members' data).
using BuiltScripts = std::map<std::string, ParsedCompiledImage>;

// Calls fn(pos, record, len) for each whole record of a script's code in turn, pos its offset,
// record its first byte and len its length after the header; the walk ends at the first record
// that is empty or runs past the code, or when fn returns false.
template <typename Fn>
void for_each_record(const ParsedCompiledImage& image, Fn fn) {
  for (int32_t pos = 0; image.code != nullptr && pos + kRecordHeaderSize + 1 <= image.code_size;) {
    const uint8_t* r = image.code + pos;
    const int len = r[2];
    if (len == 0 || pos + kRecordHeaderSize + len > image.code_size) return;
    if (!fn(pos, r, len)) return;
    pos += kRecordHeaderSize + len;
  }
}

// Whether a compiled image is a script: the compiler ends every script with an END record, and
// gives a data file (its first line a "#RULE" marker) none. The engine takes a data file it is
// asked to run for a broken script.
bool is_script(const ParsedCompiledImage& image) {
  uint8_t last = OP_NOP;
  for_each_record(image, [&](int32_t, const uint8_t* r, int) {
    last = r[3];
    return true;
  });
  return last == OP_END;
}

// The source line (0-based) of the "{" of the innermost block that label n of a script stands
// in, and of the label itself; -1 for the block when it stands outside every block.
std::pair<int, int> label_place(const ParsedCompiledImage& image, size_t n) {
  const int32_t target = image.label_offsets[n];
  std::vector<int> open;  // the lines of the blocks open at pos
  int label_line = -1;
  for_each_record(image, [&](int32_t pos, const uint8_t* r, int) {
    if (pos >= target) return false;
    const int line = ReadLe16(r);
    if (r[3] == OP_BLOCK_OPEN) open.push_back(line);
    else if (r[3] == OP_BLOCK_CLOSE && !open.empty()) open.pop_back();
    else if (r[3] == OP_LABEL) label_line = line;
    return true;
  });
  return {open.empty() ? -1 : open.back(), label_line};
}

// What the engine makes of starting name (with label, none when empty) from this build, as the
// end of a note; empty when it starts it as written. error: the note is an error (the build can
// see that the engine cannot run it). Names and labels are compared as the engine compares
// them, without regard to letter case.
std::string target_problem(const BuiltScripts& built, const char* what, const std::string& name,
                           const std::string& label, bool& error) {
  error = false;
  if (name.empty()) return "names no script";
  const std::string upper = sjis_upper(name);
  const auto it = built.find(upper);
  if (it == built.end()) return "no script " + upper + " in this build (another script archive must hold it)";
  if (!is_script(it->second)) {
    error = true;
    return upper + " is a data file (its #RULE marker line makes it one), not a script: the engine cannot run it";
  }
  if (label.empty()) return std::string();
  const auto& names = it->second.label_names;
  for (size_t n = 0; n < names.size() && n < it->second.label_offsets.size(); ++n) {
    if (!sjis_equal_nocase(names[n], label)) continue;
    const std::pair<int, int> place = label_place(it->second, n);
    if (place.first < 0) return std::string();
    // Started there, the script has none of the blocks open that the label stands in.
    const bool jump = std::string(what) == "JMP" || std::string(what) == "CHAIN";
    return "the label " + names[n] + " (line " + std::to_string(place.second + 1) + " of " + upper +
           ") is inside the { } block of line " + std::to_string(place.first + 1) + ", which the " +
           (jump ? "jump" : "call") + " enters without its \"{\": at its \"}\" the engine stops the story (" +
           kBlockNestErrorMessage + ")" +
           (jump ? "" : ", or, called from inside a block, closes that block") + "; put the label outside every { } block";
  }
  return "no label " + label + " in " + upper;
}

// A target split at its first separator: the script before it, the label after it.
void check_target(const BuiltScripts& built, const char* what, const std::string& target, char separator, int line,
                  std::vector<FileNote>& notes) {
  const size_t at = sjis_find(target, separator);
  const std::string name = target.substr(0, at);
  const std::string label = at == std::string::npos ? std::string() : target.substr(at + 1);
  bool error = false;
  const std::string problem = target_problem(built, what, name, label, error);
  // Names, labels and the engine's words are Shift-JIS; notes are UTF-8.
  if (!problem.empty()) notes.push_back({line, sjis_to_utf8(std::string(what) + " " + target + ": " + problem), !error});
}

// The JMP, CHAIN, CALL and CALL2 records of a script's code (GO stays within its script: the
// compiler checks it).
void check_code(const BuiltScripts& built, const ParsedCompiledImage& image, std::vector<FileNote>& notes) {
  auto string_at = [&](const uint8_t* p) {
    const int16_t index = static_cast<int16_t>(ReadLe16(p));
    return index >= 0 && static_cast<size_t>(index) < image.strings.size() ? image.strings[static_cast<size_t>(index)]
                                                                          : std::string();
  };
  for_each_record(image, [&](int32_t, const uint8_t* r, int len) {
    const int line = ReadLe16(r);
    const uint8_t op = r[3];
    if (op == OP_JMP && len >= 4)
      check_target(built, r[4] == 0 ? "JMP" : "CHAIN", string_at(r + 5), ':', line, notes);
    else if ((op == OP_CALL || op == OP_CALL2) && len >= 3)
      check_target(built, op == OP_CALL ? "CALL" : "CALL2", string_at(r + 4), ':', line, notes);
    return true;
  });
}

// The scenes of the choice tree, read as the engine reads "seltree": "script" or "script.label".
void check_seltree(const BuiltScripts& built, const ParsedCompiledImage& image, std::vector<FileNote>& notes) {
  const std::vector<int> numbers = DataFileLineNumbers(image);
  ParseSeltree(image.strings, false, &numbers);
  for (const SelTreeNode& node : SelTreeState.nodes)
    if (node.type == 4) check_target(built, "scene", node.name, '.', node.source_line, notes);
}

// The scene items of the viewer's scene pages, read as the engine opens each page of "_view".
void check_viewer(const BuiltScripts& built, const ParsedCompiledImage& image, std::vector<FileNote>& notes) {
  const std::vector<int> numbers = DataFileLineNumbers(image);
  for (const std::string& line : image.strings) {
    // A page header ":VIEW_n" as the engine writes it (n from 1, no sign or leading zero).
    if (line.compare(0, 6, ":VIEW_") != 0 || line.size() > 9) continue;
    int page = 0;
    for (size_t k = 6; k < line.size() && line[k] >= '0' && line[k] <= '9'; ++k) page = page * 10 + (line[k] - '0');
    if (page < 1 || page >= kViewerPages || line != ":VIEW_" + std::to_string(page)) continue;
    if (ReadViewerPage(image.strings, page, &numbers) != 0 || Viewer.type != ViewerScene) continue;
    for (int s = 0; s < Viewer.set_count && s < kViewerSets; ++s)
      for (const ViewerItem& item : Viewer.items[s])
        if (item.state != 0) check_target(built, "scene", item.text, '.', item.source_line, notes);
  }
}

}  // namespace

std::vector<std::vector<FileNote>> CheckScriptTargets(const std::vector<ArchiveMemberInput>& members) {
  BuiltScripts built;
  for (const auto& m : members) {
    ParsedCompiledImage image;
    if (ParseCompiledImage(reinterpret_cast<const uint8_t*>(m.data.data()), m.data.size(), image))
      built.emplace(m.name, std::move(image));
  }
  std::vector<std::vector<FileNote>> notes(members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    const auto it = built.find(members[i].name);
    if (it == built.end()) continue;
    // The engine starts the game with _start.
    if (members[i].name == "_START" && !is_script(it->second))
      notes[i].push_back({-1,
                          "_start is a data file (its #RULE marker line makes it one), not a script: the engine starts "
                          "the game with it and cannot run it",
                          false});
    if (members[i].name == "SELTREE")
      check_seltree(built, it->second, notes[i]);
    else if (members[i].name == "_VIEW")
      check_viewer(built, it->second, notes[i]);
    else
      check_code(built, it->second, notes[i]);
  }
  return notes;
}

}  // namespace vtool
