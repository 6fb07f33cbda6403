#pragma once
// Writes every nonzero script variable, one per line, as its letter, index and value
// ("V12 34", "S16 60", "G58 3"). 0 when written.
#include <string>

int WriteVariableDump(const std::string& utf8_path);
