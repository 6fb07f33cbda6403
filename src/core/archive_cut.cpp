/*
 * Turns what an archive reader found into the engine's messages. The Describe functions only build
 * strings. ReportArchiveCut and ReportArchiveDamage build a line and pass it to AddDebugLine list
 * 1 and to EchoEngineError. Before it does so, ReportArchiveDamage asks FirstReportOfDamage
 * whether the file has already been named.
 */
#include "core/archive_cut.h"

#include "core/debug_log.h"

std::string DescribeArchiveCut(const std::string& file, const ArchiveCut& cut) {
  // A whole archive (no cut table, no member out) gives the empty string, which ReportArchiveCut
  // takes to mean there is nothing to say.
  if (!cut.cut()) return std::string();
  // When the table is cut, needed is only a lower bound, hence "at least". For example, file_size
  // 40 and needed 88 give "(the file has 40 of at least 88 bytes): ".
  std::string line = file + " is cut short (the file has " + std::to_string(cut.file_size) + " of " +
                     (cut.table_cut ? "at least " : "its ") + std::to_string(cut.needed) + " bytes): ";
  if (cut.table_cut)
    return line + "its member table is cut, so none of its " +
           (cut.members >= 0 ? std::to_string(cut.members) + " " : std::string()) + "members can be read";
  return line + std::to_string(cut.members_out) + " of its " + std::to_string(cut.members) + " members " +
         (cut.members_out == 1 ? "lies" : "lie") + " past its end";
}

std::string DescribeMemberPastEnd(const std::string& file, uint64_t member_end, uint64_t file_size) {
  return "lies past the end of its archive " + file + " (it ends at byte " + std::to_string(member_end) +
         " of the file, which has " + std::to_string(file_size) + " bytes)";
}

std::string DescribeMemberOfCutArchive(const std::string& file) { return "its archive " + file + " is cut short"; }

void ReportArchiveCut(const std::string& file, const ArchiveCut& cut) {
  const std::string line = DescribeArchiveCut(file, cut);
  if (line.empty()) return;
  // List 1 is the list that AddDebugLine also copies to ErrorLog while the error log is on.
  AddDebugLine(1, line);
  EchoEngineError(line);
}

std::string DescribeArchiveDamage(const std::string& file, const std::string& what) {
  return file + " is damaged: " + what;
}

std::string DescribeMemberOfDamagedArchive(const std::string& file) { return "its archive " + file + " is damaged"; }

void ReportArchiveDamage(const std::string& file, const std::string& what) {
  // Once a run for each file, whatever its damage is said to be.
  if (!FirstReportOfDamage(DescribeArchiveDamage(file, ""))) return;
  const std::string line = DescribeArchiveDamage(file, what);
  AddDebugLine(1, line);
  EchoEngineError(line);
}
