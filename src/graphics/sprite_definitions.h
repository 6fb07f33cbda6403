#pragma once
// Sprite and background definitions: the expander that turns the definition files "_sprset"
// (mode 0) and "_bgset" (mode 1) into the definition lists, and the sprite-variant groups.
//
// A definition is a name line "#NAME" followed by its picture lines ("file" or "file,x,y"): the
// first is the base picture, the rest are layers, up to the next line beginning with "#".
#include <string>
#include <vector>

#include "platform/string_list.h"

inline constexpr int kMaxSpriteVariantGroups = 300;

extern StringList SpriteDefinitions;
extern StringList BgDefinitions;

// The variant groups: keys (the PREFIX names in the order met over both files) and one word
// list per group (the body names of the blocks expanded under that key).
struct SpriteVariantListsState {
  bool created = false;
  StringList keys;
  std::vector<StringList> words;
};
extern SpriteVariantListsState SpriteVariantLists;

// Expands lines[1..] (line 0 is not read). Mode 0 creates the group list and fills
// SpriteDefinitions; mode 1 fills BgDefinitions (each replaced as a whole).
void ExpandSpriteDefinitions(const StringList& lines, int mode);

// A composite (kind "background composite", "sprite composite", "face composite") that its
// definition set (mode 0 "_sprset", 1 "_bgset") does not define: said as not found, or, when the
// set's file is there but cannot be read (or may lie in a damaged script archive), as lying in it.
void ReportUndefinedComposite(const std::string& kind, const std::string& name, int mode);

// The definition lists and the variant lists back to program start.
void ResetSpriteDefinitions();
