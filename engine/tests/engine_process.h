// One osmdataengine process for the daemon tests, with an environment and
// extra arguments of the test's choosing; killed and reaped when it goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/wait_until.h"

namespace osm::engine::testing {

// Runs the binary as a child process with only the given environment and its output sent to a log
// file. The destructor kills the child if it is still running.
class EngineProcess {
 public:
  // The --config path names a file that is never created next to the log. Extra arguments come
  // after the fixed ones.
  EngineProcess(const std::filesystem::path& binary, const std::filesystem::path& dataDir,
                const std::filesystem::path& logFile, const std::vector<std::string>& environment,
                const std::vector<std::string>& extraArgs = {})
      : log_(logFile) {
    // No remote calls: the monitoring is what runs here.
    std::vector<std::string> args = {binary.string(), "--data-dir", dataDir.string(), "--config",
                                     (logFile.parent_path() / "absent.conf").string(), "--listen", "",
                                     "--run-dir", ""};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    // Only these four variables are carried over from the test runner. Everything else the child
    // sees comes from `environment`.
    for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "TZ"}) {
      if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
    }
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // argv and envp are built before the fork, so the child only opens the log, redirects output
    // and calls exec. If exec fails, the child exits with 127.
    pid_ = ::fork();
    if (pid_ == 0) {
      // The child truncates the log, so each process starts with an empty file.
      const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  // The moved-from object gets pid -1, so only one destructor kills and reaps the child.
  EngineProcess(EngineProcess&& other) noexcept : log_(std::move(other.log_)), pid_(other.pid_) { other.pid_ = -1; }
  EngineProcess& operator=(EngineProcess&&) = delete;
  // waitpid reaps the killed child, so it does not stay behind as a zombie.
  ~EngineProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  std::string log() const {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Re-reads the whole log on every poll until the text appears or the limit passes.
  bool waitForLog(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(60)) const {
    return ::osm::testing::waitUntil([&] { return log().find(text) != std::string::npos; }, limit);
  }
  // SIGTERM, then waits up to `limit`; the exit status, or -1 when it did not end in time.
  int stop(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // WNOHANG keeps each check from blocking, so waitUntil can enforce the limit.
    const bool ended = ::osm::testing::waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
    if (!ended) return -1;
    // The child is reaped, so the destructor must not signal this pid again.
    pid_ = -1;
    // Follows the shell convention for a signal death: a SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
};

}  // namespace osm::engine::testing
