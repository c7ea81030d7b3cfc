#include "network_namespace.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace osm::mailpeers {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEnvironmentMark = "OSM_MAILPEERS_NETNS";
constexpr std::string_view kNamePrefix = "osmmail-";
const std::string kIp = OSM_MAILPEERS_IP;

void killProcessesIn(const std::string& name) {
  // `ip netns pids` lists what still runs in the namespace (a peer of a crashed test).
  std::string listFile = "/tmp/" + name + ".pids";
  {
    // stdout and stderr both go to the list file; the inner block ends the lister before the file
    // is read.
    ChildProcess lister({kIp, "netns", "pids", name}, listFile);
    lister.wait();
  }
  std::ifstream in(listFile);
  // Reading stops at the first token that is not a number, so an error message in the file kills
  // nothing.
  for (pid_t pid; in >> pid;) ::kill(pid, SIGKILL);
  fs::remove(listFile);
}

void removeNamespace(const std::string& name) {
  killProcessesIn(name);
  // Failures are ignored, because this also runs before creation, when the namespace usually does
  // not exist yet.
  runCommand({kIp, "netns", "delete", name});
  std::error_code ignored;
  fs::remove_all(fs::path("/etc/netns") / name, ignored);
}

// A namespace whose owning process is gone was left by a killed run.
void removeLeftovers() {
  std::error_code ec;
  // With an error code, a missing /run/netns yields no entries instead of throwing.
  for (const auto& entry : fs::directory_iterator("/run/netns", ec)) {
    std::string name = entry.path().filename();
    if (!name.starts_with(kNamePrefix)) continue;
    // "osmmail-4242" gives owner 4242. If that process still exists (kill with signal 0 succeeds),
    // the namespace is kept; a suffix that is not a number gives 0, and that namespace is removed.
    pid_t owner = std::atoi(name.c_str() + kNamePrefix.size());
    if (owner > 0 && ::kill(owner, 0) == 0) continue;
    removeNamespace(name);
  }
}

bool createNamespace(const std::string& name) {
  if (!runCommand({kIp, "netns", "add", name})) return false;
  // Loopback must be up for the peers' 127.0.0.x addresses to be reachable.
  if (!runCommand({kIp, "-n", name, "link", "set", "lo", "up"})) return false;
  fs::create_directories(fs::path("/etc/netns") / name);
  std::ofstream resolv(fs::path("/etc/netns") / name / "resolv.conf");
  // A one-second timeout with two attempts keeps failing lookups short.
  resolv << "nameserver 127.0.0.1\noptions timeout:1 attempts:2\n";
  return resolv.good();
}

bool onlyListing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--gtest_list_tests") return true;
  return false;
}

}  // namespace

bool insideOwnNetworkNamespace() { return std::getenv(kEnvironmentMark) != nullptr; }

int runInOwnNetworkNamespace(int argc, char** argv, const std::function<int(int, char**)>& body) {
  // Listing tests needs neither root nor a namespace.
  if (insideOwnNetworkNamespace() || onlyListing(argc, argv)) return body(argc, argv);
  if (::geteuid() != 0) {
    std::fprintf(stderr, "mail peer tests need root for their network namespace\n");
    return 1;
  }
  removeLeftovers();
  std::string name = std::string(kNamePrefix) + std::to_string(::getpid());
  // A namespace with this name may be left from an earlier process that had the same pid.
  removeNamespace(name);
  if (!createNamespace(name)) {
    std::fprintf(stderr, "cannot create network namespace %s\n", name.c_str());
    removeNamespace(name);
    return 1;
  }
  ::setenv(kEnvironmentMark, name.c_str(), 1);
  // /proc/self/exe gives the absolute path of this binary; argv[0] is replaced by it, and the
  // remaining arguments are copied unchanged.
  std::vector<std::string> args = {kIp, "netns", "exec", name, fs::read_symlink("/proc/self/exe")};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  int status = 0;
  {
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    // The child runs execv on raw[0], the `ip` path, and exits with 127 if the exec fails.
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0) {
    }
  }
  removeNamespace(name);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A copy killed by a signal maps shell-style, e.g. SIGSEGV (11) gives 139.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace osm::mailpeers
