/*
 * Helpers for script tests: compile turns UTF-8 source into Shift-JIS and hands it to the script
 * compiler, parse splits a compiled image into code, label offsets, strings and label names, and
 * records cuts that code into line-tagged records; temp_dir remembers each folder it makes for one
 * removal at exit.
 */
#pragma once
// Fixture helpers for script tests: compile inline sources and walk the records of an image.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "script/script_format.h"
#include "script_compiler.h"
#include "support/test_support.h"

namespace scriptfix {

// A fresh temporary folder that is removed when the test program ends.
inline std::string temp_dir(const char* tag) {
  static std::vector<std::string>* dirs = nullptr;
  if (dirs == nullptr) {
    dirs = new std::vector<std::string>();
    std::atexit([] {
      // Leaving the current folder first means no folder being removed is the working one; if that
      // fails, nothing is removed.
      if (chdir("/") != 0) return;
      std::error_code ec;
      for (const auto& d : *dirs) std::filesystem::remove_all(d, ec);
    });
  }
  std::string dir = testsupport::make_temp_dir(tag);
  // A failed creation gives an empty name, which is returned but not recorded for removal.
  if (!dir.empty()) dirs->push_back(dir);
  return dir;
}

// Compiles a source given in UTF-8 (converted to Shift-JIS first).
inline vtool::CompileOutput compile(const std::string& utf8_source, vtool::CompileOptions opt = {},
                                    const std::string& defs = std::string()) {
  vtool::ScriptCompiler c;
  c.options = opt;
  if (!defs.empty()) c.SetGlobalDefinitions(utf8_to_sjis(defs));
  return c.CompileScriptSource(utf8_to_sjis(utf8_source));
}

struct Image {
  std::vector<uint8_t> code;
  std::vector<uint16_t> label_offsets;
  std::vector<std::string> strings, labels;
  uint16_t line_count = 0;
};

inline Image parse(const std::string& image) {
  Image im;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(image.data());
  uint32_t k = ReadLe32(p + 4);
  uint16_t n = ReadLe16(p + 8), m = ReadLe16(p + 10);
  im.line_count = ReadLe16(p + 12);
  im.code.assign(p + 16, p + 16 + k);
  size_t at = 16 + k;
  // The label offset table, two bytes per label, comes right after the code and before the
  // strings.
  for (int i = 0; i < m; ++i, at += 2) im.label_offsets.push_back(ReadLe16(p + at));
  auto read_str = [&]() {
    // Each entry ends at its zero byte; "AB" then "C" move at forward by 3 and then 2.
    std::string s(image.c_str() + at);
    at += s.size() + 1;
    return s;
  };
  for (int i = 0; i < n; ++i) im.strings.push_back(read_str());
  for (int i = 0; i < m; ++i) im.labels.push_back(read_str());
  return im;
}

struct Record {
  int offset;
  int line;
  std::vector<uint8_t> body;  // opcode and operands
};

inline std::vector<Record> records(const Image& im) {
  std::vector<Record> out;
  size_t pos = 0;
  // A record is a 16-bit line, a body-length byte and the body; at least one body byte must fit.
  while (pos + 4 <= im.code.size()) {
    int len = im.code[pos + 2];
    Record r{static_cast<int>(pos), ReadLe16(&im.code[pos]), {}};
    r.body.assign(im.code.begin() + static_cast<long>(pos) + 3, im.code.begin() + static_cast<long>(pos) + 3 + len);
    out.push_back(r);
    // A length of 2 at offset 0 spans 5 bytes, so the next record starts at 5.
    pos += 3 + static_cast<size_t>(len);
  }
  return out;
}

}  // namespace scriptfix
