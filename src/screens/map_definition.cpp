// The "_MAP" definition reader (see map_definition.h).
#include "screens/map_definition.h"

#include "core/arg_fields.h"
#include "platform/sjis.h"

namespace {

// Strips trailing spaces, tabs, CR and LF, so a header line still matches and a last field carries
// no line ending.
std::string trim_end(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

// True when field n is present at all, whatever it holds; this tells a missing field from an
// explicit 0.
bool is_number_field(const std::string& line, int n) { return !GetParam(line, n).empty(); }

// A position or size from the file, kept in a range where sums and differences of two cannot
// overflow (a picture side is at most 16384).
int32_t coord(const std::string& line, int n) { return GetParamCoord(line, n); }

// Fields are read by the type in force when the GRA line comes, so a TYPE line must precede it;
// field 1 is always the base picture.
void read_gra(const std::string& line, MapDefinition& d) {
  d.base = GetParam(line, 1);
  switch (d.type) {
    case 0:
    case 1: {
      d.hover = GetParam(line, 2);
      const std::string third = GetParam(line, 3);
      // A field 3 that reads as a nonzero number is the transition instead of the third picture:
      // "GRA,A,B,5" gives transition 5 and no third picture; a nonzero field 4 then overrides it.
      const int32_t t3 = ParseInt(third);
      if (t3 != 0)
        d.transition = t3;
      else
        d.third = third;
      const int32_t t4 = GetParamInt(line, 4);
      if (t4 != 0) d.transition = t4;
      break;
    }
    case 2: {
      d.hover = GetParam(line, 2);
      d.third = GetParam(line, 3);
      // The line was upper-cased earlier, so "f" also sets the fade.
      for (char ch : GetParam(line, 4))
        if (ch == 'F') d.fade_all = true;
      const int32_t t = GetParamInt(line, 5);
      // For type 2 a zero field 5 gives transition 4.
      d.transition = t == 0 ? 4 : t;
      break;
    }
    default:
      // For types 3 and 4 the default transition 1 stays unless field 2 is present.
      if (is_number_field(line, 2)) d.transition = GetParamInt(line, 2);
      break;
  }
}

void read_area(const std::string& line, MapDefinition& d) {
  if (d.type == 4) return;  // a bare map has no areas
  // Area lines past the limit are dropped without notice.
  if (static_cast<int>(d.areas.size()) >= kMapAreaMax) return;
  MapAreaLine a;
  a.type = d.type;
  switch (d.type) {
    case 0:
      // For type 0, field 0 (the line's key) is the mark; other types read field 0 as a
      // coordinate.
      a.mark = GetParam(line, 0);
      a.x1 = coord(line, 1);
      a.y1 = coord(line, 2);
      a.x2 = coord(line, 3);
      a.y2 = coord(line, 4);
      // A missing hover position means the area's own corner (an explicit 0 stays 0).
      a.hover_x = is_number_field(line, 5) ? coord(line, 5) : a.x1;
      a.hover_y = is_number_field(line, 6) ? coord(line, 6) : a.y1;
      break;
    case 1:
      a.x = coord(line, 0);
      a.y = coord(line, 1);
      a.part = GetParamInt(line, 2);
      a.hover_x = coord(line, 3);
      a.hover_y = coord(line, 4);
      a.hover_part = GetParamInt(line, 5);
      break;
    case 2:
      a.x1 = coord(line, 0);
      a.y1 = coord(line, 1);
      a.x2 = coord(line, 2);
      a.y2 = coord(line, 3);
      a.hover_x = a.x1;
      a.hover_y = a.y1;
      break;
    default:  // 3
      a.x = coord(line, 0);
      a.y = coord(line, 1);
      for (int i = 0; i < 4; ++i) a.pictures[i] = GetParam(line, 2 + i);
      break;
  }
  d.areas.push_back(a);
}

}  // namespace

bool ParseMapDefinition(const std::vector<std::string>& lines, const std::string& name, MapDefinition& out) {
  out = MapDefinition();
  const std::string header = ":" + sjis_upper(name);
  size_t i = 0;
  for (; i < lines.size(); ++i)
    if (sjis_equal_nocase(trim_end(lines[i]), header)) break;
  if (i == lines.size()) return false;
  for (++i; i < lines.size(); ++i) {
    // Picture names are upper-cased along with the keys.
    const std::string line = sjis_upper(trim_end(lines[i]));
    if (line.empty()) continue;
    // The next header ends this definition.
    if (line[0] == ':') break;
    const std::string key = GetParam(line, 0);
    if (key == "TYPE") {
      const int32_t t = GetParamInt(line, 1);
      // An unknown type is shown as the bare type: nothing is drawn and no area is made.
      out.type = t >= 0 && t <= 4 ? t : 4;
    } else if (key == "GPARTS") {
      out.base = GetParam(line, 1);
      out.hover.clear();
      // Part p comes from field p + 1; the first empty field ends the list, and the parts after it
      // stay empty.
      for (int p = 1; p < kMapPartMax; ++p) out.parts[p].clear();
      for (int p = 1; p < kMapPartMax; ++p) {
        std::string f = GetParam(line, p + 1);
        if (f.empty()) break;
        out.parts[p] = f;
      }
    } else if (key == "GRA") {
      read_gra(line, out);
    } else if (key == "OBJ") {
      MapObjectLine o;
      o.condition = GetParam(line, 1);
      o.picture = GetParam(line, 2);
      o.x = coord(line, 3);
      o.y = coord(line, 4);
      out.objects.push_back(o);
    } else if (key == "#RULE_MAP_OLD") {
      continue;
    } else {
      // Every unrecognised key makes an area line.
      read_area(line, out);
    }
  }
  // A definition with no areas still counts as found.
  return true;
}
