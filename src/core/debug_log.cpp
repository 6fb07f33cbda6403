/*
 * Keeps the engine's in-memory debug lists and the three on-disk logs, and routes error lines to
 * an echo callback with once-a-run filters. Global flags decide which logs collect lines.
 * AddDebugLine feeds five lists and copies list 1 and list 4 to the error and sequence logs, while
 * WriteLogFile writes whole logs. Three sets remember echoed lines, damage keys and once-logged
 * keys, and a counter of live QuietFileReports silences not-found and fault reports.
 * ResetDebugLogs returns all of this to the start state.
 */
#include "core/debug_log.h"

#include <set>

#include "platform/files.h"
#include "platform/sjis.h"

int StartupLogOn = 0;
int ErrorLogOn = 0;
int SequenceLogOn = 0;
std::vector<std::string> StartupLog;
std::vector<std::string> ErrorLog;
std::vector<std::string> SequenceLog;

namespace {
std::vector<std::string> g_lists[5];
ErrorEchoFunction g_echo = nullptr;
int g_quiet = 0;  // QuietFileReports alive
std::set<std::string> g_echoed;       // the lines echoed this run
std::set<std::string> g_damage_said;  // the damaged files said this run
std::set<std::string> g_logged_once;  // the keys of the error-log lines written once

void echo_once(const std::string& line) {
  // Lines are recorded only when an echo is set, so a line met with no echo can still be echoed
  // once after SetErrorEcho.
  if (g_echo && g_echoed.insert(line).second) g_echo(line);
}
}  // namespace

void SetErrorEcho(ErrorEchoFunction echo) { g_echo = echo; }

void EchoEngineError(const std::string& sjis_text) {
  // Bypasses g_echoed, so this line is never filtered and does not block a later
  // EchoEngineErrorOnce of the same text.
  if (g_echo) g_echo("error: " + sjis_text);
}

void EchoEngineErrorOnce(const std::string& sjis_text) { echo_once("error: " + sjis_text); }

void ReportFileNotFound(const std::string& sjis_place, const std::string& sjis_what) {
  // Not-found lines carry no "error: " prefix, so they never share a key in g_echoed with error
  // lines.
  if (g_quiet == 0) echo_once(sjis_place + "not found: " + sjis_what);
}

bool FirstReportOfDamage(const std::string& sjis_words) { return g_damage_said.insert(sjis_words).second; }

bool ReportFileFault(const std::string& sjis_place, const std::string& sjis_message) {
  // While quiet, FirstReportOfDamage is not called, so the message is not marked as said and can
  // still be reported after the quiet scope ends.
  if (g_quiet != 0 || !FirstReportOfDamage(sjis_message)) return false;
  EchoEngineErrorOnce(sjis_place + sjis_message);
  return true;
}

void AddErrorLogLineOnce(const std::string& key, const std::string& line) {
  if (g_logged_once.insert(key).second) AddDebugLine(1, line);
}

// A counter rather than a flag, so nested QuietFileReports keep reports off until the outermost
// one is destroyed.
QuietFileReports::QuietFileReports() { ++g_quiet; }
QuietFileReports::~QuietFileReports() { --g_quiet; }
bool FileReportsQuiet() { return g_quiet != 0; }

const std::string& StartupLogFileName() {
  // The conversion runs once, on the first call.
  static const std::string name = utf8_to_sjis("起動ログ.txt");
  return name;
}
const std::string& SequenceLogFileName() {
  static const std::string name = "_LOG_SEQ.TXT";
  return name;
}
const std::string& ErrorLogFileName() {
  static const std::string name = "_LOG_ERR.TXT";
  return name;
}

bool WriteLogFile(const std::string& name, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& l : lines) {
    bytes += l;
    bytes += "\r\n";
  }
  return write_file_atomic(name, bytes) == 0;
}

void AddStartupLogLine(const std::string& line) {
  if (!StartupLogOn) return;
  StartupLog.push_back(line);
  // The whole log is rewritten for every line added, and a failed write is ignored.
  WriteLogFile(StartupLogFileName(), StartupLog);
}

void AddDebugLine(int list, const std::string& text) {
  // A list number outside 0..4 drops the line entirely.
  if (list < 0 || list > 4) return;
  if (list == 4 && SequenceLogOn) SequenceLog.push_back(text);
  if (list == 1 && ErrorLogOn) ErrorLog.push_back(text);
  auto& l = g_lists[list];
  // Every list except list 1 is trimmed: at 101 lines the 20 oldest go before the new line is
  // added (101 to 81, then 82). List 1 grows without limit.
  if (list != 1 && l.size() > 100) l.erase(l.begin(), l.begin() + 20);
  l.push_back(text);
}

void SaveLogFiles() {
  if (ErrorLogOn) WriteLogFile(ErrorLogFileName(), ErrorLog);
  if (SequenceLogOn) WriteLogFile(SequenceLogFileName(), SequenceLog);
}

void ResetDebugSourceList() {}

void ResetDebugLogs() {
  StartupLogOn = ErrorLogOn = SequenceLogOn = 0;
  StartupLog.clear();
  ErrorLog.clear();
  SequenceLog.clear();
  for (auto& l : g_lists) l.clear();
  // The echo and the once-a-run sets are cleared too, so every line may be said again after a
  // reset.
  g_echo = nullptr;
  g_quiet = 0;
  g_echoed.clear();
  g_damage_said.clear();
  g_logged_once.clear();
}
