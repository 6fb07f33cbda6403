#include "script_targets.h"

#include <map>
#include <string>

#include "extras/viewer.h"
#include "platform/sjis.h"
#include "screens/seltree.h"
#include "script/script_context.h"
#include "script/script_format.h"

namespace vtool {

namespace {

// The scripts of the build by member name, parsed (the images point into the members' data).
using BuiltScripts = std::map<std::string, ParsedCompiledImage>;

// Why the engine cannot start name (with label, none when empty) from this build; empty when it
// can. Names and labels are compared as the engine compares them, without regard to letter case.
std::string target_problem(const BuiltScripts& built, const std::string& name, const std::string& label) {
  if (name.empty()) return "names no script";
  const std::string upper = sjis_upper(name);
  const auto it = built.find(upper);
  if (it == built.end()) return "no script " + upper + " in this build (another script archive must hold it)";
  if (label.empty()) return std::string();
  for (const std::string& defined : it->second.label_names)
    if (sjis_equal_nocase(defined, label)) return std::string();
  return "no label " + label + " in " + upper;
}

// A target split at its first separator: the script before it, the label after it.
void check_target(const BuiltScripts& built, const char* what, const std::string& target, char separator, int line,
                  std::vector<FileNote>& notes) {
  const size_t at = sjis_find(target, separator);
  const std::string name = target.substr(0, at);
  const std::string label = at == std::string::npos ? std::string() : target.substr(at + 1);
  const std::string problem = target_problem(built, name, label);
  if (!problem.empty()) notes.push_back({line, std::string(what) + " " + target + ": " + problem, true});
}

// The JMP, CHAIN, CALL and CALL2 records of a script's code (GO stays within its script: the
// compiler checks it).
void check_code(const BuiltScripts& built, const ParsedCompiledImage& image, std::vector<FileNote>& notes) {
  const uint8_t* code = image.code;
  const int32_t size = image.code_size;
  auto string_at = [&](const uint8_t* p) {
    const int16_t index = static_cast<int16_t>(ReadLe16(p));
    return index >= 0 && static_cast<size_t>(index) < image.strings.size() ? image.strings[static_cast<size_t>(index)]
                                                                          : std::string();
  };
  for (int32_t pos = 0; code != nullptr && pos + kRecordHeaderSize + 1 <= size;) {
    const uint8_t* r = code + pos;
    const int len = r[2];
    if (len == 0 || pos + kRecordHeaderSize + len > size) break;
    const int line = ReadLe16(r);
    const uint8_t op = r[3];
    if (op == OP_JMP && len >= 4)
      check_target(built, r[4] == 0 ? "JMP" : "CHAIN", string_at(r + 5), ':', line, notes);
    else if ((op == OP_CALL || op == OP_CALL2) && len >= 3)
      check_target(built, op == OP_CALL ? "CALL" : "CALL2", string_at(r + 4), ':', line, notes);
    pos += kRecordHeaderSize + len;
  }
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
