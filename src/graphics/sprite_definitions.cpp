// The definition expander of "_sprset" and "_bgset".
#include "graphics/sprite_definitions.h"

#include <string>

#include "core/arg_fields.h"
#include "platform/sjis.h"
#include "script/script_context.h"
#include "script/script_state.h"

StringList SpriteDefinitions;
StringList BgDefinitions;
SpriteVariantListsState SpriteVariantLists;

namespace {

// Group receiving the body names: the group of the most recent PREFIX line, -1 when there is
// none or when that line found the table full.
int LastVariantGroup = -1;

struct Block {
  std::string name;
  std::string file;
  int x = 0;
  int y = 0;
};

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Searches the key at character boundaries, so a trail byte never starts a match.
bool contains(const std::string& s, const char* key) {
  // The loop steps by whole characters with sjis_next and stops once the key no longer fits in the
  // rest of s.
  const size_t k = std::char_traits<char>::length(key);
  for (size_t i = 0; i + k <= s.size(); i = sjis_next(s, i))
    if (s.compare(i, k, key) == 0) return true;
  return false;
}

// Strips trailing spaces and tabs only, so " PASS_START" with a leading blank is not the marker.
std::string trimmed(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(0, e);
}

// The file follows the file prefix, and ",x,y" is added only when either offset is non-zero: x 0
// and y 5 give "FILE,0,5".
std::string with_offset(const std::string& prefix, const Block& b) {
  std::string line = prefix + b.file;
  if (b.x != 0 || b.y != 0) line += "," + std::to_string(b.x) + "," + std::to_string(b.y);
  return line;
}

Block read_block(const std::string& line) {
  Block b;
  b.name = GetParam(line, 1);
  b.file = GetParam(line, 2);
  b.x = GetParamCoord(line, 3);
  b.y = GetParamCoord(line, 4);
  return b;
}

}  // namespace

// Only the sprite run (mode 0) starts the groups afresh, so a background run after it adds its
// PREFIX groups behind the sprite ones.
void ExpandSpriteDefinitions(const StringList& lines, int mode) {
  if (mode == 0) {
    SpriteVariantLists = SpriteVariantListsState{true, {}, {}};
    LastVariantGroup = -1;
  }
  StringList out;
  out.reserve(50000);
  std::vector<Block> bodies, faces, parts, parts2;
  std::string name_prefix, file_prefix;
  bool in_block = false;
  bool passing = false;
  for (size_t li = 1; li < lines.size(); ++li) {
    // Lines are upper-cased first, so keywords match in any case and names and copied lines come
    // out upper-cased.
    const std::string line = sjis_upper(lines[li]);
    const std::string bare = trimmed(line);
    if (passing) {
      if (bare != "PASS_END") continue;
      passing = false;  // "PASS_END" itself is then handled like any line
    }
    if (line.empty()) continue;
    if (bare == "PASS_START") {
      passing = true;
      continue;
    }
    // A line holding "//" anywhere is dropped whole, not cut at the marker, while ";" counts only
    // at the start.
    if (contains(line, "//") || starts_with(line, ";")) continue;
    // The prefixes are not reset here, so they carry over from the last PREFIX line into every
    // later block.
    if (starts_with(line, "{")) {
      bodies.clear();
      faces.clear();
      parts.clear();
      parts2.clear();
      in_block = true;
      continue;
    }
    if (starts_with(line, "}")) {
      in_block = false;
      // Body names join the most recent group; without a group they are left out.
      if (LastVariantGroup >= 0 && static_cast<size_t>(LastVariantGroup) < SpriteVariantLists.words.size())
        for (const Block& b : bodies) SpriteVariantLists.words[LastVariantGroup].push_back(b.name);
      // With faces, each body yields body × face, body × face × part or body × face × part × part2
      // definitions. Without faces it yields body × part, and PARTS2 lines go unused. A body with
      // neither faces nor parts yields nothing.
      for (const Block& b : bodies) {
        const std::string n = "#" + name_prefix + b.name;
        const std::string base = with_offset(file_prefix, b);
        if (!faces.empty()) {
          for (const Block& f : faces) {
            const std::string face = with_offset(file_prefix, f);
            if (parts.empty()) {
              // Name prefix "CH", body A (a.png) and face F (f.png,10,20) give "#CHAF", then
              // "a.png" and "f.png,10,20", each file behind the file prefix.
              out.insert(out.end(), {n + f.name, base, face});
            } else if (parts2.empty()) {
              for (const Block& p : parts) {
                out.insert(out.end(), {n + f.name + p.name, base, face});
                // A part with no file still adds its name but no picture line.
                if (!p.file.empty()) out.push_back(with_offset(file_prefix, p));
              }
            } else {
              for (const Block& p : parts) {
                for (const Block& q : parts2) {
                  out.insert(out.end(), {n + f.name + p.name + q.name, base, face});
                  if (!p.file.empty()) out.push_back(with_offset(file_prefix, p));
                  if (!q.file.empty()) out.push_back(with_offset(file_prefix, q));
                }
              }
            }
          }
        } else {
          for (const Block& p : parts) out.insert(out.end(), {n + p.name, base, with_offset(file_prefix, p)});
        }
      }
      continue;
    }
    // Keywords are found anywhere in the line and tested in this order, so a line holding both
    // PREFIX: and BODY: counts only as PREFIX.
    if (contains(line, "PREFIX:")) {
      name_prefix = GetParam(line, 1);
      file_prefix = GetParam(line, 2);
      // The group list is made by the sprite run; a background file alone creates it here.
      SpriteVariantLists.created = true;
      // Each PREFIX line opens a new group, even one that repeats an earlier key. Past
      // kMaxSpriteVariantGroups, the bodies of the following blocks join no group.
      if (SpriteVariantLists.keys.size() < static_cast<size_t>(kMaxSpriteVariantGroups)) {
        SpriteVariantLists.keys.push_back(name_prefix);
        SpriteVariantLists.words.emplace_back();
        LastVariantGroup = static_cast<int>(SpriteVariantLists.keys.size()) - 1;
      } else {
        LastVariantGroup = -1;
      }
      continue;
    }
    if (contains(line, "BODY:")) {
      bodies.push_back(read_block(line));
      continue;
    }
    if (contains(line, "FACE:")) {
      faces.push_back(read_block(line));
      continue;
    }
    if (contains(line, "PARTS:")) {
      parts.push_back(read_block(line));
      continue;
    }
    if (contains(line, "PARTS2:")) {
      parts2.push_back(read_block(line));
      continue;
    }
    // Other lines are copied outside blocks and dropped inside them.
    if (!in_block) out.push_back(line);
  }
  if (mode == 0)
    SpriteDefinitions = std::move(out);
  else
    BgDefinitions = std::move(out);
}

// Clearing created makes ApplySpriteVariant return names unchanged until the next expansion.
void ResetSpriteDefinitions() {
  SpriteDefinitions = StringList();
  BgDefinitions = StringList();
  SpriteVariantLists = SpriteVariantListsState{};
  LastVariantGroup = -1;
}

// Kind "sprite composite", name "#AB", mode 0 and no fault give "sprite composite #AB (no such
// entry in _sprset)".
void ReportUndefinedComposite(const std::string& kind, const std::string& name, int mode) {
  const char* set = mode == 0 ? "_sprset" : "_bgset";
  const std::string fault = DescribeUnreadableDefinitionFile(set);
  if (fault.empty())
    ReportMissingFile(kind + " " + name + " (no such entry in " + set + ")");
  else
    ReportDamagedFile(kind + " " + name + ": " + fault);
}
