/*
 * Tests a named single-instance lock whose files live in a folder set per test. The fixture makes
 * a fresh temporary folder and points the lock code at it before each test, so tests never share
 * lock files. The tests cover refusal of a second holder in the same process and in a forked
 * child, independence of different names, and that a stale handle cannot release a newer holder.
 * They also check that a link at the lock path is refused, that names cannot leave the folder, and
 * that the default folder under XDG_RUNTIME_DIR gives group and others no access.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/instance_lock.h"
#include "support/test_support.h"

namespace {

class InstanceLock : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::make_temp_dir("varo-lock");
    ASSERT_FALSE(dir_.empty());
    set_instance_lock_folder(dir_);
  }
  std::string dir_;
};

TEST_F(InstanceLock, SecondHolderIsRefusedUntilRelease) {
  int first = create_instance_lock("VARO_EXEC");
  ASSERT_GE(first, 0);
  EXPECT_EQ(create_instance_lock("VARO_EXEC"), -1);
  // Another process is refused as well.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child exits 0 only when it is refused; _exit skips the test framework's exit handlers in
  // the forked copy.
  if (child == 0) _exit(create_instance_lock("VARO_EXEC") == -1 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Another name is another lock.
  int other = create_instance_lock("OTHER_GAME");
  EXPECT_GE(other, 0);
  release_instance_lock(first);
  int again = create_instance_lock("VARO_EXEC");
  EXPECT_GE(again, 0);
  EXPECT_NE(again, first);
  // first was already released and again now holds the name, so this call must not free it.
  release_instance_lock(first);  // stale handle: ignored, the new holder keeps the lock
  EXPECT_EQ(create_instance_lock("VARO_EXEC"), -1);
  release_instance_lock(again);
  release_instance_lock(other);
  release_instance_lock(-1);
}

TEST_F(InstanceLock, LockFileIsNotReachedThroughALink) {
  std::string target = dir_ + "/elsewhere";
  // The lock path is made a link to a file that does not exist yet.
  ASSERT_EQ(symlink(target.c_str(), (dir_ + "/VARO_EXEC.lock").c_str()), 0);
  EXPECT_EQ(create_instance_lock("VARO_EXEC"), -1);
  struct stat st{};
  EXPECT_NE(lstat(target.c_str(), &st), 0);  // nothing was created through the link
}

TEST_F(InstanceLock, NamesCannotLeaveTheFolder) {
  for (const char* name : {"", "../x", "a/b", ".", ".."}) EXPECT_EQ(create_instance_lock(name), -1) << name;
  EXPECT_EQ(create_instance_lock(nullptr), -1);
}

TEST_F(InstanceLock, DefaultFolderIsPrivateToTheUser) {
  set_instance_lock_folder("");
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  int h = create_instance_lock("VARO_TEST");
  ASSERT_GE(h, 0);
  struct stat st{};
  EXPECT_EQ(stat((dir_ + "/VARO_TEST.lock").c_str(), &st), 0);
  // None of the group or other permission bits may be set.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  release_instance_lock(h);
}

}  // namespace
