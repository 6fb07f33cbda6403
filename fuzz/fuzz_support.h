#pragma once
// Helpers shared by the fuzz targets.
//
// A target feeds its input to one parser the way the engine does: straight from memory where the
// parser takes memory, otherwise through a file in the current folder (fuzz/run-all.sh and
// fuzz/run-long.sh start every target in a folder of its own, in memory where the machine has
// one). Everything a target allocates is freed before it returns, since a leak counts as a failure.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fuzzsupport {

// Writes the bytes to a file in the current folder, replacing it. false when it cannot be written.
inline bool write_file(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Splits the input at the first occurrence of a separator byte sequence: the parts let one input
// carry two files (a table and a member, a script and its source). When the separator is absent
// the whole input is the first part.
inline void split_input(const uint8_t* data, size_t size, const std::string& sep,
                        std::string& first, std::string& second) {
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t at = all.find(sep);
  if (at == std::string::npos) {
    first = all;
    second.clear();
  } else {
    first = all.substr(0, at);
    second = all.substr(at + sep.size());
  }
}

// Source line numbers for the lines of a data file, as the compiled file's line marks give them:
// fewer than the lines when the seed says so (a file whose marks end early), some of them 0 or
// negative, so that every reader checks the index and the number before it uses them.
inline std::vector<int> line_numbers(size_t lines, uint8_t seed) {
  std::vector<int> numbers;
  const size_t missing = seed % 4;
  for (size_t i = 0; i + missing < lines; ++i)
    numbers.push_back((seed & 4) != 0 && i % 3 == 0 ? -static_cast<int>(i) : static_cast<int>(i * 2 + 1));
  return numbers;
}

}  // namespace fuzzsupport
