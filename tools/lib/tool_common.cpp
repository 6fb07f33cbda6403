#include "tool_common.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/files.h"

namespace vtool {
bool read_whole_file(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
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
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "cannot write " + path + ": it is a folder, not a file";
  return with_file_error_reason("cannot write " + path);
}

bool write_output_file(const std::string& path, const std::string& bytes, std::string& error) {
  if (write_os_file_atomic(path, bytes.data(), bytes.size()) == 0) return true;
  error = cannot_write(path);
  return false;
}

std::string SameMemberProblem(const std::vector<std::string>& inputs, const std::vector<std::string>& members) {
  std::map<std::string, size_t> first;
  for (size_t i = 0; i < inputs.size() && i < members.size(); ++i) {
    const auto [at, added] = first.emplace(members[i], i);
    if (added) continue;
    const std::string& earlier = inputs[at->second];
    if (earlier == inputs[i]) return inputs[i] + " is given twice: the member " + members[i] + " would be packed twice";
    return earlier + " and " + inputs[i] + " both make the member " + members[i];
  }
  return std::string();
}

bool make_output_folder(const std::string& path, std::string& error) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  const int err = errno;
  struct stat st{};
  if (err == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  error = "cannot make the folder " + path + ": " + std::strerror(err);
  return false;
}
}  // namespace vtool
