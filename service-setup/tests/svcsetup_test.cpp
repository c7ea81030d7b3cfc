// svcsetup as an administrator runs it: the exact messages on standard output,
// the exit codes, the files it registers, and the commands it runs, recorded
// by a stand-in systemctl and modprobe so the machine's systemd is never touched.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Read in svcsetup() so the child inherits the test's environment, minus the variables the fixture
// sets.
extern char** environ;

namespace osm::svcsetup {
namespace {

namespace fs = std::filesystem;

// Records "NAME ARGS..." and answers as a service manager would: a unit is
// active while the file `active` exists; `refuse-VERB` makes VERB fail.
constexpr const char* kStandIn = R"(#!/bin/sh
echo "$(basename "$0") $*" >> "$STANDIN_DIR/calls"
for word in "$@"; do case "$word" in --*) ;; *) verb=$word; break ;; esac; done
[ -e "$STANDIN_DIR/refuse-$verb" ] && exit 1
case "$verb" in
  is-active) [ -e "$STANDIN_DIR/active" ] || exit 3 ;;
  stop) rm -f "$STANDIN_DIR/active" ;;
esac
exit 0
)";

// exitCode stays -1 when the pipe or the spawn fails or the child does not exit normally; output
// holds everything the child wrote to standard output.
struct Outcome {
  int exitCode = -1;
  std::string output;
};

// Each test gets a fresh tree under /tmp holding the unit and modules directories, the recording
// systemctl and modprobe scripts, and a bin directory put first on PATH.
class SvcsetupTest : public ::testing::Test {
 protected:
  // mkdtemp gives each test its own root, so tests never share recorded calls or files.
  void SetUp() override {
    char pattern[] = "/tmp/svcsetup-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "units");
    fs::create_directories(root_ / "modules");
    fs::create_directories(root_ / "standin");
    fs::create_directories(root_ / "bin");
    // Both commands use the same script, which logs its own base name, so each line in the calls
    // file starts with systemctl or modprobe.
    writeExecutable(root_ / "standin" / "systemctl", kStandIn);
    writeExecutable(root_ / "standin" / "modprobe", kStandIn);
    // watcher and osmdataengine are executable shell scripts that are only located, never run.
    writeExecutable(root_ / "bin" / "watcher", "#!/bin/sh\n");
    writeExecutable(root_ / "bin" / "osmdataengine", "#!/bin/sh\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The owner execute bit set here is what separates these files from the non-executable readme
  // used in the failure cases.
  static void writeExecutable(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  }

  // Runs the program at OSM_SVCSETUP with the fixture's directories and commands in its
  // environment; `overrides` replaces any of them for one run, such as pointing to a missing unit
  // directory.
  Outcome svcsetup(std::vector<std::string> arguments, std::map<std::string, std::string> overrides = {}) {
    std::map<std::string, std::string> variables = {
        {"SVCSETUP_UNIT_DIR", (root_ / "units").string()},
        {"SVCSETUP_MODULES_DIR", (root_ / "modules").string()},
        {"SVCSETUP_SYSTEMCTL", (root_ / "standin" / "systemctl").string()},
        {"SVCSETUP_MODPROBE", (root_ / "standin" / "modprobe").string()},
        {"STANDIN_DIR", (root_ / "standin").string()},
        {"PATH", (root_ / "bin").string() + ":/usr/bin:/bin"},
    };
    for (auto& [name, value] : overrides) variables[name] = value;
    std::vector<std::string> environment;
    // Inherited variables whose names the fixture sets are dropped first, so each name appears
    // once and the fixture's value wins.
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (!variables.contains(text.substr(0, text.find('=')))) environment.push_back(text);
    }
    for (auto& [name, value] : variables) environment.push_back(name + "=" + value);
    // svcsetup sees only the arguments after argv[0], because main skips the first.
    arguments.insert(arguments.begin(), OSM_SVCSETUP);
    return run(arguments, environment);
  }

  // Spawns the program with standard output on a pipe, reads to end of file and only then waits,
  // so a child that writes more than the pipe holds never blocks against the wait.
  static Outcome run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<char*> argv, envp;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t child = 0;
    // The parent's copy of the write end is closed right after the spawn; without that, read would
    // never see end of file.
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    Outcome outcome;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0) outcome.output.append(buffer, count);
    ::close(pipeFds[0]);
    int status = 0;
    // Standard error is not captured; only the status of a normal exit is recorded.
    if (spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    return outcome;
  }

  // Reads as empty when no recorded command ran, since the file is then never created.
  std::string calls() const { return readFile(root_ / "standin" / "calls"); }
  static std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Sorted so that comparisons do not depend on directory order.
  std::vector<std::string> entries(const fs::path& directory) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // While this file exists, the script's is-active exits 0; its stop removes the file, so the next
  // is-active exits 3.
  void markActive() { std::ofstream(root_ / "standin" / "active") << ""; }
  // Makes the script exit 1 for that verb, which is the first argument not starting with --.
  void refuse(const std::string& verb) { std::ofstream(root_ / "standin" / ("refuse-" + verb)) << ""; }

  fs::path root_;
};

// As the cases below show, zero, one or four arguments get kUsageByCount, while two or three
// arguments that fit no form get kUsageByForm.
constexpr const char* kUsageByCount =
    "Usage:\tsvcsetup -i <service binary name> <service name>\n\tsvcsetup -u <service name>\n";
constexpr const char* kUsageByForm =
    "Usage:\tsvcsetup -i <service binary path> <service name>\n\tsvcsetup -u <service name>\n";

// Flags are matched exactly and with case: -IW, -U, -i and -iwx are all rejected, no command runs
// and no unit is written.
TEST_F(SvcsetupTest, CommandLinesThatFitNoFormGetTheirUsageText) {
  const struct {
    std::vector<std::string> arguments;
    const char* usage;
  } cases[] = {
      {{}, kUsageByCount},
      {{"-u"}, kUsageByCount},
      {{"-iw", "watcher", "watch", "extra"}, kUsageByCount},
      {{"-iw", "watcher"}, kUsageByForm},
      {{"-IW", "watcher", "watch"}, kUsageByForm},
      {{"-U", "watch"}, kUsageByForm},
      {{"-u", "watch", "extra"}, kUsageByForm},
      {{"-i", "watcher", "watch"}, kUsageByForm},
      {{"-iwx", "watcher", "watch"}, kUsageByForm},
  };
  for (const auto& c : cases) {
    const Outcome outcome = svcsetup(c.arguments);
    EXPECT_EQ(outcome.output, c.usage) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(outcome.exitCode, 1) << ::testing::PrintToString(c.arguments);
  }
  EXPECT_EQ(calls(), "");
  EXPECT_TRUE(entries(root_ / "units").empty());
}

TEST_F(SvcsetupTest, InstallsAProgramFoundOnThePathAndStartsIt) {
  const Outcome outcome = svcsetup({"-iw", "watcher", "disk-watch"});
  EXPECT_EQ(outcome.output, "CreateService SUCCESS.\n");
  EXPECT_EQ(outcome.exitCode, 0);
  // The '-' in disk-watch is escaped in the file name but kept as is in Description=.
  const std::string unit = readFile(root_ / "units" / "disk\\x2dwatch.service");
  EXPECT_NE(unit.find("\nExecStart=\"" + (root_ / "bin" / "watcher").string() + "\"\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("Description=disk-watch\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("WantedBy=multi-user.target"), std::string::npos) << unit;
  // The reload precedes enable so systemd sees the new unit, and start comes only after the create
  // succeeded.
  EXPECT_EQ(calls(),
            "systemctl daemon-reload\n"
            "systemctl --quiet enable disk\\x2dwatch.service\n"
            "systemctl start disk\\x2dwatch.service\n");
}

// Given the engine's full path, the unit comes from the engine's template with ExecStart= pointing
// at that path, and the service name does not go into Description=.
TEST_F(SvcsetupTest, TheEngineIsInstalledWithItsOwnUnit) {
  const fs::path engine = root_ / "bin" / "osmdataengine";
  ASSERT_EQ(svcsetup({"-iw", engine.string(), "osm-data-engine"}).exitCode, 0);
  const std::string unit = readFile(root_ / "units" / "osm\\x2ddata\\x2dengine.service");
  EXPECT_NE(unit.find("Description=OSM Data Engine Service\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("Type=notify\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("\nExecStart=\"" + engine.string() + "\"\n"), std::string::npos) << unit;
  EXPECT_EQ(unit.find("/usr/local/bin"), std::string::npos) << unit;
}

TEST_F(SvcsetupTest, InstallFailuresPrintOneMessageAndExitOne) {
  // Written without execute permission, so it is not located as a runnable program.
  fs::path notRunnable = root_ / "bin" / "readme";
  std::ofstream(notRunnable) << "text";
  // Each case fails before any command runs: the file is not found, the needed directory does not
  // open, or the service name is empty or 300 bytes long, which no unit name can hold.
  const struct {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> overrides;
    const char* message;
  } cases[] = {
      {{"-iw", "no-such-program", "svc"}, {}, "Can not find the specific file!\n"},
      {{"-iw", "/nowhere/watcher", "svc"}, {}, "Can not find the specific file!\n"},
      {{"-iw", notRunnable.string(), "svc"}, {}, "Can not find the specific file!\n"},
      {{"-iw", "watcher", "svc"}, {{"SVCSETUP_UNIT_DIR", (root_ / "missing").string()}}, "OpenSCManager: Error!\n"},
      {{"-id", "/nowhere/mod.ko", "drv"}, {}, "Can not find the specific file!\n"},
      {{"-id", notRunnable.string(), "drv"}, {{"SVCSETUP_MODULES_DIR", (root_ / "missing").string()}},
       "OpenSCManager: Error!\n"},
      {{"-iw", "watcher", ""}, {}, "CreateService FAILED.\n"},
      {{"-iw", "watcher", std::string(300, 'x')}, {}, "CreateService FAILED.\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = svcsetup(c.arguments, c.overrides);
    EXPECT_EQ(outcome.output, c.message) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(outcome.exitCode, 1) << ::testing::PrintToString(c.arguments);
  }
  // No command is recorded and no unit is left, even for the cases that got as far as opening the
  // directories.
  EXPECT_EQ(calls(), "");
  EXPECT_TRUE(entries(root_ / "units").empty());
}

TEST_F(SvcsetupTest, AnExistingServiceIsNeverReplaced) {
  // A file already present under the escaped name is neither overwritten nor followed, and
  // systemctl is never called.
  std::ofstream(root_ / "units" / "watch.service") << "mine\n";
  const Outcome outcome = svcsetup({"-iw", "watcher", "watch"});
  EXPECT_EQ(outcome.output, "CreateService FAILED.\n");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(readFile(root_ / "units" / "watch.service"), "mine\n");
  EXPECT_EQ(calls(), "");
}

// With enable refused, the unit written a moment before is unlinked again.
TEST_F(SvcsetupTest, ARefusedEnableLeavesNoUnitBehind) {
  refuse("enable");
  const Outcome outcome = svcsetup({"-iw", "watcher", "watch"});
  EXPECT_EQ(outcome.output, "CreateService FAILED.\n");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(entries(root_ / "units").empty());
}

TEST_F(SvcsetupTest, HostileNamesStayInsideTheUnitDirectory) {
  // The names contain '..', '/', a leading '.' or an embedded newline; each is installed both as a
  // program and as a driver.
  const std::vector<std::string> names = {"../escaped", "../../tmp/x", "a/b/c", "..", ".", "x\nExecStartPre=/bin/false",
                                          "/abs"};
  for (const std::string& name : names) {
    EXPECT_EQ(svcsetup({"-iw", "watcher", name}).exitCode, 0) << name;
    EXPECT_EQ(svcsetup({"-id", (root_ / "bin" / "watcher").string(), name}).exitCode, 0) << name;
  }
  // Nothing appeared beside the four fixture directories, so no name escaped them.
  EXPECT_EQ(entries(root_), (std::vector<std::string>{"bin", "modules", "standin", "units"}));
  for (const std::string& unit : entries(root_ / "units")) {
    EXPECT_EQ(unit.find('/'), std::string::npos);
    EXPECT_NE(unit, "..");
    const std::string text = readFile(root_ / "units" / unit);
    // The newline in one name reached Description= as a space, so no ExecStartPre line was added.
    EXPECT_EQ(text.find("\nExecStartPre"), std::string::npos) << text;
  }
  // Every name got its own file, because escaping maps no two of these names to the same file
  // name.
  EXPECT_EQ(entries(root_ / "units").size(), names.size());
  EXPECT_EQ(entries(root_ / "modules").size(), names.size());
  // Removing them by the same names finds exactly those files.
  for (const std::string& name : names) EXPECT_EQ(svcsetup({"-u", name}).output, "DeleteService SUCCESS\n") << name;
  // Each name has both a unit and a modules entry. openService finds the unit first, so the first
  // round removed the units and this second round removes the driver entries.
  for (const std::string& name : names) EXPECT_EQ(svcsetup({"-u", name}).output, "DeleteService SUCCESS\n") << name;
  EXPECT_TRUE(entries(root_ / "units").empty());
  EXPECT_TRUE(entries(root_ / "modules").empty());
}

TEST_F(SvcsetupTest, UninstallStopsARunningServiceWaitsAndRemovesIt) {
  ASSERT_EQ(svcsetup({"-iw", "watcher", "watch"}).exitCode, 0);
  fs::remove(root_ / "standin" / "calls");
  markActive();
  // In the expected calls, is-active finds the unit running and stop removes the active file. One
  // more is-active then sees it stopped and ends the wait, followed by disable and reload.
  const Outcome outcome = svcsetup({"-u", "watch"});
  EXPECT_EQ(outcome.output, "DeleteService SUCCESS\n");
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(calls(),
            "systemctl --quiet is-active watch.service\n"
            "systemctl stop watch.service\n"
            "systemctl --quiet is-active watch.service\n"
            "systemctl --quiet disable watch.service\n"
            "systemctl daemon-reload\n");
  EXPECT_TRUE(entries(root_ / "units").empty());
}

TEST_F(SvcsetupTest, UninstallOfAStoppedServiceSkipsTheStop) {
  ASSERT_EQ(svcsetup({"-iw", "watcher", "watch"}).exitCode, 0);
  fs::remove(root_ / "standin" / "calls");
  // is-active exits 3 here, so stop and the wait are skipped and deletion goes on.
  const Outcome outcome = svcsetup({"-u", "watch"});
  EXPECT_EQ(outcome.output, "DeleteService SUCCESS\n");
  EXPECT_EQ(calls(),
            "systemctl --quiet is-active watch.service\n"
            "systemctl --quiet disable watch.service\n"
            "systemctl daemon-reload\n");
}

TEST_F(SvcsetupTest, UninstallFailures) {
  Outcome outcome = svcsetup({"-u", "never-installed"});
  // 2 is ENOENT on Linux: neither a unit nor a modules entry has that name.
  EXPECT_EQ(outcome.output, "OpenService FAILED: 2\n");
  EXPECT_EQ(outcome.exitCode, 1);

  // Uninstall needs the unit directory, so without it nothing is looked up.
  outcome = svcsetup({"-u", "watch"}, {{"SVCSETUP_UNIT_DIR", (root_ / "missing").string()}});
  EXPECT_EQ(outcome.output, "OpenSCManager: Error!\n");
  EXPECT_EQ(outcome.exitCode, 1);

  ASSERT_EQ(svcsetup({"-iw", "watcher", "watch"}).exitCode, 0);
  // A refused disable fails the delete before the unlink, so the unit stays.
  refuse("disable");
  outcome = svcsetup({"-u", "watch"});
  EXPECT_EQ(outcome.output, "DeleteService FAILED\n");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(entries(root_ / "units"), std::vector<std::string>{"watch.service"});
}

TEST_F(SvcsetupTest, ADriverIsAModulesLoadEntryLoadedAndUnloadedWithModprobe) {
  // The module name drops the .ko.xz suffix, so kipmi_dos.ko.xz is loaded as kipmi_dos.
  const fs::path module = root_ / "bin" / "kipmi_dos.ko.xz";
  std::ofstream(module) << "module";
  Outcome outcome = svcsetup({"-id", module.string(), "KipmiDos"});
  EXPECT_EQ(outcome.output, "CreateService SUCCESS.\n");
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(readFile(root_ / "modules" / "KipmiDos.conf"),
            "# Kernel module registered by svcsetup as \"KipmiDos\"\nkipmi_dos\n");
  // The second install finds KipmiDos.conf already present and fails without calling modprobe
  // again, as the recorded calls show.
  outcome = svcsetup({"-id", module.string(), "KipmiDos"});
  EXPECT_EQ(outcome.output, "CreateService FAILED.\n");
  // Uninstall reads kipmi_dos back from the list file, unloads it with modprobe -r and unlinks the
  // file.
  outcome = svcsetup({"-u", "KipmiDos"});
  EXPECT_EQ(outcome.output, "DeleteService SUCCESS\n");
  EXPECT_EQ(calls(), "modprobe kipmi_dos\nmodprobe -r kipmi_dos\n");
  EXPECT_TRUE(entries(root_ / "modules").empty());
}

}  // namespace
}  // namespace osm::svcsetup
