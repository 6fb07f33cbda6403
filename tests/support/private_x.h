#pragma once
// A virtual X server of one test alone, so that no other test's window can cover the one whose
// contents the test reads. It ends with the test, even when the test is killed.
#include <sys/types.h>

#include <string>

namespace testsupport {

class PrivateXServer {
 public:
  PrivateXServer() = default;
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  ~PrivateXServer();
  // Starts Xvfb on a free display with one screen of the given size and depth ("1280x1024x24");
  // false when it cannot be started.
  bool start(const char* screen = "1280x1024x24");
  // ":N", the display to connect to.
  const std::string& display() const { return display_; }
  // Starts a window manager (openbox) on the server, which frames, places and reparents windows
  // as a desktop's does; false when none is installed or it does not take the screen in 10 s.
  bool start_window_manager();

 private:
  pid_t pid_ = -1;
  pid_t wm_pid_ = -1;
  std::string display_;
};

}  // namespace testsupport
