#pragma once
// The "_MAP" definition file: named map choices, each a block of lines from ":" + name up to the
// next line that begins with ":". The reader only parses; the map choice loads the pictures.
#include <cstdint>
#include <string>
#include <vector>

#include "core/arg_fields.h"

constexpr int kMapAreaMax = 30;   // areas of one map (and area lines read per definition)
constexpr int kMapPartMax = 30;   // part pictures 1..29 (slot 0 unused)
constexpr int32_t kMapCoordLimit = kDefinitionCoordLimit;  // positions are clamped to +-this

struct MapObjectLine {
  std::string condition;
  std::string picture;
  int32_t x = 0;
  int32_t y = 0;
};

// One area line, read by the map type in force when the line came.
struct MapAreaLine {
  int32_t type = 0;
  // type 0: "*" sets the area's slow fade, "0" clears it, anything else leaves it.
  std::string mark;
  // types 0 and 2: the rectangle (x2, y2 exclusive); type 0 also the hover picture's position.
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t hover_x = 0, hover_y = 0;
  // types 1 and 3: the position; type 1: part and hover part numbers (1..29) and hover position.
  int32_t x = 0, y = 0;
  int32_t part = 0, hover_part = 0;
  // type 3: normal, hover, decided, disabled pictures ("" none).
  std::string pictures[4];
};

struct MapDefinition {
  int32_t type = 0;  // 0..4
  std::string base, hover, third;
  int32_t transition = 1;
  bool fade_all = false;
  std::string parts[kMapPartMax];  // [1..29]
  std::vector<MapObjectLine> objects;
  std::vector<MapAreaLine> areas;  // at most kMapAreaMax, in file order
};

// Reads the definition named name (letters compared without regard to case) from the lines of
// the "_MAP" file. Lines are upper-cased before use; empty lines are skipped. False when no
// line ":" + name exists.
bool ParseMapDefinition(const std::vector<std::string>& lines, const std::string& name, MapDefinition& out);
