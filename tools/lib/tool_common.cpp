/*
 * Implements the shared file and naming helpers declared in tool_common.h. Inputs go through
 * open_input, which accepts only plain files (after following links) and reports why anything else
 * is refused; read_input_file and check_input_file build on it. Output goes through
 * write_output_file, whose failure text comes from cannot_write and the platform layer's last file
 * error. The remaining functions return a problem message, empty when there is none, so callers
 * can print it or carry on.
 */
#include "tool_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/files.h"
#include "platform/sjis.h"

namespace vtool {
namespace {

// Opens a plain file for reading; -1 with the reason.
int open_input(const std::string& path, std::string& reason) {
  // Looked at before the open: a FIFO would wait there for a writer.
  struct stat st{};
  // stat follows symbolic links, so a link to a plain file passes and a dangling link fails here
  // with the system's reason.
  if (stat(path.c_str(), &st) != 0) {
    reason = std::strerror(errno);
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    reason = "it is a folder, not a file";
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = "it is not a plain file";
    return -1;
  }
  // O_NONBLOCK keeps the open from blocking if the path was swapped for a FIFO after the stat.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  // What was looked at may have been swapped since.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // The fstat result is what counts: it describes the file actually opened.
    reason = "it is not a plain file";
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool read_input_file(const std::string& path, std::string& out, std::string& reason) {
  out.clear();
  const int fd = open_input(path, reason);
  if (fd < 0) return false;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    // A read interrupted by a signal is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      close(fd);
      // On a failed read, out is emptied so no partial content is mistaken for the file.
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool check_input_file(const std::string& path, std::string& reason) {
  const int fd = open_input(path, reason);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string cannot_read(const std::string& path, const std::string& reason) {
  return "cannot read " + path + ": " + reason;
}

bool read_whole_file(const std::string& path, std::string& out) {
  std::string reason;
  return read_input_file(path, out, reason);
}

bool RefuseOutputAmongInputs(const std::string& tool, const std::string& output, const std::vector<ToolInput>& inputs,
                             const std::string& output_role) {
  const std::string same = SameFileAs(output, inputs, output_role);
  // An empty message from SameFileAs means the output matches none of the inputs.
  if (same.empty()) return false;
  std::fprintf(stderr, "%s: %s: nothing written\n", tool.c_str(), same.c_str());
  return true;
}

std::string with_file_error_reason(const std::string& what) {
  const std::string reason = file_error_reason();
  return what + (reason.empty() ? std::string() : ": " + reason);
}

std::string cannot_write(const std::string& path) {
  // A folder in the output's place: the system's reason ("Is a directory", "Device or resource
  // busy" for ".") would not say so.
  struct stat st{};
  // The folder check comes first; otherwise the platform layer's error text is used.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "cannot write " + path + ": it is a folder, not a file";
  return with_file_error_reason("cannot write " + path);
}

bool write_output_file(const std::string& path, const std::string& bytes, std::string& error) {
  // write_os_file_atomic returns 0 on success.
  if (write_os_file_atomic(path, bytes.data(), bytes.size()) == 0) return true;
  error = cannot_write(path);
  return false;
}

std::string SameMemberProblem(const std::vector<std::string>& inputs, const std::vector<std::string>& members) {
  std::map<std::string, size_t> first;
  // Pairs are compared only up to the shorter of the two lists.
  for (size_t i = 0; i < inputs.size() && i < members.size(); ++i) {
    // emplace keeps the first index for a name. For inputs a.png and A.PNG, both giving A.PNG, the
    // second emplace fails and the message reads "a.png and A.PNG both make the member A.PNG".
    const auto [at, added] = first.emplace(members[i], i);
    if (added) continue;
    const std::string& earlier = inputs[at->second];
    if (earlier == inputs[i]) return inputs[i] + " is given twice: the member " + members[i] + " would be packed twice";
    return earlier + " and " + inputs[i] + " both make the member " + members[i];
  }
  return std::string();
}

std::string NoShiftJisNameProblem(const std::string& file, const std::string& name, const std::string& advice) {
  std::string sjis;
  if (utf8_to_sjis_strict(name, sjis)) return std::string();
  return file + ": its name has no Shift-JIS form (the engine names its files in Shift-JIS, where it would be \"?\"): " +
         advice;
}

std::string ScriptNameProblem(const std::string& member) {
  // As the compiler reads a command's operands: the comment cut, blanks and tabs dropped, the first
  // field. UTF-8 and Shift-JIS alike hold these bytes only as the characters themselves.
  std::string read = member.substr(0, member.find(";;"));
  read.erase(std::remove_if(read.begin(), read.end(), [](char c) { return c == ' ' || c == '\t'; }), read.end());
  read = read.substr(0, read.find_first_of(",:"));
  // A name left unchanged by all three steps is one a script can give.
  if (read == member) return std::string();
  std::vector<std::string> why;
  if (member.find(";;") != std::string::npos) why.push_back("\";;\" begins a comment");
  if (member.find_first_of(" \t") != std::string::npos)
    why.push_back("the compiler drops blanks and tabs from a command's operands");
  if (member.find_first_of(",:") != std::string::npos) why.push_back("\",\" and \":\" separate a command's operands");
  std::string text = "no script can name it: a command that names it reads ";
  // A name made only of comment, blanks or separators reads as nothing.
  text += read.empty() ? std::string("no name") : read;
  for (size_t i = 0; i < why.size(); ++i) text += (i == 0 ? " (" : "; ") + why[i];
  return text + ")";
}

bool make_output_folder(const std::string& path, std::string& error) {
  // The 0777 mode is reduced by the process umask.
  if (mkdir(path.c_str(), 0777) == 0) return true;
  const int err = errno;
  struct stat st{};
  // An existing folder counts as made; an existing file with that name fails with EEXIST's reason.
  if (err == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  error = "cannot make the folder " + path + ": " + std::strerror(err);
  return false;
}
}  // namespace vtool
