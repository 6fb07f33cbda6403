#pragma once
// The developer logs: the start-up log of the boot steps, the script sequence log and the
// error log. Each is switched on by the settings store and written to the game folder; a log
// that cannot be written is skipped and never stops the engine.
#include <string>
#include <vector>

extern int StartupLogOn;
extern int ErrorLogOn;
extern int SequenceLogOn;
extern std::vector<std::string> StartupLog;
extern std::vector<std::string> ErrorLog;
extern std::vector<std::string> SequenceLog;

// File names (Shift-JIS): "起動ログ.txt", "_LOG_SEQ.TXT", "_LOG_ERR.TXT".
const std::string& StartupLogFileName();
const std::string& SequenceLogFileName();
const std::string& ErrorLogFileName();

// Boot: a start-up log line (Shift-JIS) when the start-up log is on; the whole log is rewritten.
void AddStartupLogLine(const std::string& line);
// Lists 0..4. A line for list 4 also goes to the sequence log when that log is on.
void AddDebugLine(int list, const std::string& text);
// At exit: the error log (empty) and the sequence log, when on.
void SaveLogFiles();
// After a saved game was loaded; nothing reads the list it would refill.
void ResetDebugSourceList();
// Writes lines with CR LF after each; false when the file cannot be written.
bool WriteLogFile(const std::string& name, const std::vector<std::string>& lines);
// The echo of a program that shows the engine's errors as they happen (varo-headless prints
// them on standard error): it receives every error the engine reports and every file the engine
// looked for and did not find, as one Shift-JIS line. Without one (nullptr) nothing is shown.
using ErrorEchoFunction = void (*)(const std::string& sjis_line);
void SetErrorEcho(ErrorEchoFunction echo);
// An error the engine tells each time it happens (a save or a load the player asked for that
// failed) or says once by itself (an archive at open): "error: " + text.
void EchoEngineError(const std::string& sjis_text);
// An error the engine meets as it runs (a missing script or label, a bad expression, a damaged
// file, ...): "error: " + text, once a run: a line said before (the same place, the same words; a
// loop, a menu item chosen again) is not said again.
void EchoEngineErrorOnce(const std::string& sjis_text);
// A file the engine looked for and did not find: place + "not found: " + what (kind and name),
// once a run as EchoEngineErrorOnce says a line. The place names the command that asked
// ("_start.s:5: ", script/script_state.h), or is empty.
void ReportFileNotFound(const std::string& sjis_place, const std::string& sjis_what);
// A file found damaged is said once a run, wherever it is met again: true the first time the
// words that name it and what is wrong with it (without a place) are given, false after.
bool FirstReportOfDamage(const std::string& sjis_words);
// A file the engine found but cannot use (it does not decode, it lies past the end of its archive,
// its archive is damaged or cut short): "error: " + place + message, where message names the file
// and what is wrong with it, and place names the command that met it ("_start.s:5: ", or ""). Said
// once a run, at the first place that meets it (FirstReportOfDamage), and not while a
// QuietFileReports lives. True when it was said now.
bool ReportFileFault(const std::string& sjis_place, const std::string& sjis_message);
// The error-log line of something the engine says once a run (a file found damaged, a file not
// found by a command, an error of a definition file): added to list 1 the first time its key (the
// line, with the place of the command that met it where it has one) is given.
void AddErrorLogLineOnce(const std::string& key, const std::string& line);
// While one of these lives, ReportFileNotFound reports nothing: the engine's looks for files by
// fixed names that a game may go without (its window parts at start, the system sounds, the
// first choice of a picture that has a stand-in).
class QuietFileReports {
 public:
  QuietFileReports();
  ~QuietFileReports();
  QuietFileReports(const QuietFileReports&) = delete;
  QuietFileReports& operator=(const QuietFileReports&) = delete;
};
// True while a QuietFileReports lives: a file the engine found but cannot use is not said
// either (the files a game may go without, and the rebuilds that ask again for what was said).
bool FileReportsQuiet();
// The state at program start.
void ResetDebugLogs();
