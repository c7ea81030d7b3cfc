/*
 * Starts a program as a child with stdin on /dev/null and stdout and stderr appended to one log
 * file, then owns its pid until the child is reaped. wait() blocks until the child ends by itself,
 * while stop() sends SIGTERM and then SIGKILL if needed; both reap the child and set the pid to
 * -1, so a later call, or the destructor, does nothing. Moving hands the pid over and leaves -1
 * behind, so only one object ever reaps a given child. runCommand() builds on this to run a
 * command to completion.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "testing/wait_until.h"

extern char** environ;

namespace osm::mailpeers {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& logFile) {
  std::vector<char*> args;
  // posix_spawn takes char* const[], hence the const_cast; the strings stay alive in `argv` until
  // the spawn returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The log is created with mode 0644 if missing and appended to, never truncated.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // This dup2 runs after the open above, so stderr goes to the same log file as stdout.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // posix_spawn does no PATH search, so args[0] must be a path; it returns an error number instead
  // of setting errno.
  int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0]);
  }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child this object already holds is stopped and reaped first, so it is not lost when the
    // other pid takes its place.
    stop();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

int ChildProcess::wait() {
  if (pid_ <= 0) return 0;
  int status = 0;
  // Only EINTR causes a retry; any other waitpid error ends the loop, and the pid is forgotten
  // either way.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return status;
}

int ChildProcess::stop() {
  if (pid_ <= 0) return 0;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Polls for the exit without blocking for up to ten seconds; if the child is still alive,
  // SIGKILL follows and the blocking wait() reaps it.
  if (testing::waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(10))) {
    pid_ = -1;
    return status;
  }
  ::kill(pid_, SIGKILL);
  return wait();
}

bool runCommand(const std::vector<std::string>& argv) {
  ChildProcess child(argv);
  int status = child.wait();
  // Exiting with a nonzero code or dying from a signal gives false; a failed spawn throws instead
  // of returning false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace osm::mailpeers
