// The client library and the engine's local socket: the library talks only to
// a root (or its own user's) engine, in a directory no other user can change,
// and the engine refuses a run directory another user could change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine_harness.h"
#include "osmextension.h"
#include "testing/wait_until.h"

namespace osm::client::testing {
namespace {

using ::osm::testing::waitUntil;

// Another user's process listening on the socket path (as after a swap in a
// directory that user could write to) is refused by the client library.
TEST(LocalSocketTrust, TheClientTalksOnlyToARootEngineInATrustedDirectory) {
  std::string pattern = (fs::temp_directory_path() / "osm-impostor-XXXXXX").string();
  const fs::path runDir = ::mkdtemp(pattern.data());
  const fs::path socket = runDir / "osmdataengine.sock";
  ASSERT_EQ(::chmod(runDir.c_str(), 0777), 0);
  FILE* impostor = ::popen(("setpriv --reuid=1001 --regid=1001 --clear-groups /usr/bin/python3 -c "
                            "'import socket,sys; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(); "
                            "sys.stdin.read()' " +
                            socket.string())
                               .c_str(),
                           "w");
  ASSERT_NE(impostor, nullptr);
  ASSERT_TRUE(waitUntil([&] { return fs::exists(socket); }));
  ASSERT_EQ(::chmod(runDir.c_str(), 0755), 0);  // the directory itself is root's again
  ::setenv("OSM_RUN_DIR", runDir.c_str(), 1);
  EXPECT_EQ(SetServer(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(GetSdrEntryCount(), 5);
  ::pclose(impostor);

  // In a directory another user owns, even root's own socket is not trusted.
  EngineHarness engine;
  engine.start();
  ASSERT_EQ(SetServer(nullptr, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(::chown(engine.runDir().c_str(), 1001, 1001), 0);
  EXPECT_EQ(SetServer(nullptr, nullptr, nullptr, nullptr), 0);
  // And the engine refuses such a run directory at its start.
  engine.restartWithoutLocalSocket();
  EXPECT_NE(engine.log().find("refusing the run directory"), std::string::npos) << engine.log();
  fs::remove_all(runDir);
}

}  // namespace
}  // namespace osm::client::testing
