// The engine under hostile callers, over real gRPC on loopback with pam_wrapper
// accounts: a flood of wrong passwords against a PAM stack that sleeps after
// each failure holds up neither a remembered logon nor a local caller; a
// source that keeps failing is throttled (logged once); a caller without
// credentials is refused on its metadata, before its body is read; requests
// are bounded while replies are not; a full disk is reported, never taken for
// a saved setting; only directories no other user can change are trusted for
// the local socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "engine_harness.h"
#include "procedure_stub.h"
#include "trusted_directory.h"
#include "testing/wait_until.h"
#include "wire_identity.h"
#include "testing/command_output.h"

namespace osm::client::testing {
namespace {

using namespace std::chrono_literals;
using ::osm::testing::waitUntil;
namespace procedure = rpc::procedure;

// A TLS channel of its own (its own connection) that trusts the engine's certificate.
std::shared_ptr<grpc::Channel> tlsChannel(const EngineHarness& engine) {
  grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = readWhole(engine.dataDir() / "osmdataengine.crt");
  grpc::ChannelArguments arguments;
  arguments.SetSslTargetNameOverride(rpc::kCertificateName);
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  arguments.SetInt(GRPC_ARG_ENABLE_RETRIES, 0);
  return grpc::CreateCustomChannel(engine.server(), grpc::SslCredentials(tls), arguments);
}

struct Caller {
  std::string user, password;
};

template <typename P>
grpc::Status call(const std::shared_ptr<grpc::Channel>& channel, const std::optional<Caller>& caller,
                  const typename P::Request& request, typename P::Reply& reply,
                  std::chrono::seconds limit = 120s) {
  rpc::ProcedureStub stub(channel);
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + limit);
  if (caller) {
    context.AddMetadata(rpc::kUserKey, caller->user);
    context.AddMetadata(rpc::kPasswordKey, caller->password);
  }
  return stub.call<P>(context, request, reply);
}

grpc::Status countSensors(const std::shared_ptr<grpc::Channel>& channel, const std::optional<Caller>& caller) {
  rpc::Result reply;
  return call<procedure::GetSdrEntryCount>(channel, caller, rpc::Empty{}, reply);
}

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

const Caller kAdmin{"admin", "secret"};

TEST(EngineHardening, WrongPasswordFloodHoldsUpNeitherRememberedNorLocalCallers) {
  EngineHarness engine;
  // Long enough that no failed check ends while the test runs.
  engine.delayFailedPasswords(std::chrono::seconds(600));
  engine.start();
  const auto channel = tlsChannel(engine);
  ASSERT_TRUE(countSensors(channel, kAdmin).ok()) << engine.log();  // now remembered

  constexpr int kFlood = 20;
  std::atomic<int> answered{0}, refusedAtOnce{0};
  std::vector<std::thread> flood;
  for (int i = 0; i < kFlood; ++i) {
    flood.emplace_back([&, i] {
      const grpc::Status status = countSensors(tlsChannel(engine), Caller{"admin", "guess" + std::to_string(i)});
      if (status.error_code() == grpc::StatusCode::UNAVAILABLE) ++refusedAtOnce;
      ++answered;
    });
  }
  // The source's few checks sleep in PAM; the rest of the flood is refused at once.
  ASSERT_TRUE(waitUntil([&] { return answered == kFlood - 2; })) << engine.log();
  EXPECT_EQ(refusedAtOnce, kFlood - 2);

  EXPECT_TRUE(countSensors(channel, kAdmin).ok());
  const std::string local = osm::testing::commandOutput("OSM_RUN_DIR=" + engine.runDir().string() + " " OSM_CTL_BINARY " board 2>&1");
  EXPECT_NE(local.find("board_model"), std::string::npos) << local;
  // Both were answered while the two wrong passwords were still being checked.
  EXPECT_EQ(answered, kFlood - 2);

  engine.kill();  // ends the calls still waiting
  for (std::thread& t : flood) t.join();
  EXPECT_EQ(engine.log().find("guess"), std::string::npos);
}

TEST(EngineHardening, ASourceThatKeepsFailingIsThrottledAndLoggedOnce) {
  EngineHarness engine;
  engine.start();
  const auto channel = tlsChannel(engine);
  ASSERT_TRUE(countSensors(channel, kAdmin).ok()) << engine.log();
  const auto guesser = tlsChannel(engine);

  // Penalty times double with every failure, so a refusal comes on any machine.
  int checked = 0;
  bool throttled = false;
  for (int i = 0; i < 40 && !throttled; ++i) {
    const grpc::Status status = countSensors(guesser, Caller{"admin", "guess" + std::to_string(i)});
    if (status.error_code() == grpc::StatusCode::UNAVAILABLE) {
      throttled = true;
    } else {
      EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAUTHENTICATED);
      ++checked;
    }
  }
  ASSERT_TRUE(throttled);
  EXPECT_GE(checked, 3);
  // More guesses are refused without a check; the remembered administrator is still served.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(countSensors(guesser, Caller{"admin", "more"}).error_code(), grpc::StatusCode::UNAVAILABLE);
  }
  EXPECT_TRUE(countSensors(channel, kAdmin).ok());
  EXPECT_EQ(countOf(engine.log(), "throttling logons from 127.0.0.1"), 1u) << engine.log();
  EXPECT_EQ(engine.log().find("guess"), std::string::npos);
}

TEST(EngineHardening, RequestsAreBoundedAndCallersWithoutCredentialsRefusedOnTheirMetadata) {
  EngineHarness engine;
  engine.start();
  const auto channel = tlsChannel(engine);
  struct Case {
    const char* what;
    std::optional<Caller> caller;
    std::size_t bytes;
    grpc::StatusCode expected;
  };
  const Case cases[] = {
      // Refused before the body: not for its size.
      {"no credentials, 8 MB", std::nullopt, 8u << 20, grpc::StatusCode::UNAUTHENTICATED},
      {"no credentials, small", std::nullopt, 16, grpc::StatusCode::UNAUTHENTICATED},
      {"administrator, largest real request", kAdmin, rpc::kMaxTextLength, grpc::StatusCode::OK},
      {"administrator, 8 MB", kAdmin, 8u << 20, grpc::StatusCode::RESOURCE_EXHAUSTED},
  };
  for (const Case& c : cases) {
    rpc::ListDataRequest request;
    request.set_code(0);
    request.set_in_data(std::string(c.bytes, 'x'));
    request.set_in_length(static_cast<int32_t>(c.bytes));
    rpc::ListDataReply reply;
    EXPECT_EQ(call<procedure::GetListData>(channel, c.caller, request, reply).error_code(), c.expected) << c.what;
  }
  // Replies keep their own limit: the alert log may be larger than any request.
  rpc::AlertLogReply log;
  EXPECT_TRUE(call<procedure::GetAlertLogFromFile>(channel, kAdmin, rpc::Empty{}, log).ok());
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Fills the file system of `directory` until a write fails for want of space.
void fillUp(const fs::path& directory) {
  const int fd = ::open((directory / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  // The last few bytes of a page.
  while (::write(fd, "f", 1) > 0) {
  }
  EXPECT_EQ(errno, ENOSPC);
  ::close(fd);
}

TEST(EngineHardening, AFullDataDirectoryIsReportedAndLosesNothingSilently) {
  EngineHarness engine;
  // A small file system of this test's own over the data directory, in a
  // mount namespace that ends with this process.
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
  ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  const fs::path data = engine.dataDir();
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(data)) {
    files.emplace_back(entry.path().filename().string(), readWhole(entry.path()));
  }
  ASSERT_EQ(::mount("osm-test", data.c_str(), "tmpfs", 0, "size=1m,mode=0755"), 0);
  for (const auto& [name, content] : files) writeText(data / name, content);
  writeText(data / "osmde.cfg", "emailaddr=ops@alerts.test\nsmtpserver=alerts.test\n");
  // What a first start on a full disk left (an empty key, no certificate) and
  // what a kill during a rewrite leaves.
  writeText(data / "osmdataengine.key", "");
  writeText(data / "osmde.cfg.Ab12Cd", "emailaddr=half");

  engine.start();
  EXPECT_NE(engine.log().find("making new ones"), std::string::npos) << engine.log();
  EXPECT_FALSE(fs::exists(data / "osmde.cfg.Ab12Cd"));
  EXPECT_GT(fs::file_size(data / "osmdataengine.key"), 0u);
  const auto channel = tlsChannel(engine);
  rpc::Result reply;
  ASSERT_TRUE(countSensors(channel, kAdmin).ok()) << engine.log();
  const std::string alertLogBefore = readWhole(data / "osmalert.log");

  fillUp(data);
  rpc::MailSettings mail;
  mail.set_address("new@alerts.test");
  mail.set_address_length(15);
  mail.set_server("mx.alerts.test");
  mail.set_server_length(14);
  ASSERT_TRUE(call<procedure::SetEmailAddress>(channel, kAdmin, mail, reply).ok());
  EXPECT_EQ(reply.result(), 0);  // not saved: refused, and not kept in memory either
  rpc::MailCapacity capacity;
  capacity.set_address_capacity(100);
  capacity.set_server_capacity(100);
  rpc::MailReply shown;
  ASSERT_TRUE(call<procedure::GetEmailAddress>(channel, kAdmin, capacity, shown).ok());
  EXPECT_EQ(shown.mail().address(), std::string("ops@alerts.test\0", 16));

  rpc::IntArgument on;
  on.set_value(1);
  ASSERT_TRUE(call<procedure::SetAutoPwm>(channel, kAdmin, on, reply).ok());
  EXPECT_NE(engine.log().find("settings are in effect but not saved"), std::string::npos) << engine.log();

  // A command line for the alert log that cannot be written reaches the journal whole.
  ASSERT_TRUE(call<procedure::KivoReboot>(channel, kAdmin, rpc::Empty{}, reply).ok());
  EXPECT_TRUE(waitUntil([&] { return engine.log().find("cannot write to the alert log") != std::string::npos; }));
  const std::string log = engine.log();
  const auto lost = log.find("the line was: ");
  ASSERT_NE(lost, std::string::npos) << log;
  EXPECT_NE(log.find("admin", lost), std::string::npos) << log;
  EXPECT_EQ(readWhole(data / "osmalert.log"), alertLogBefore);  // no torn line
  EXPECT_EQ(readWhole(data / "osmde.cfg"), "emailaddr=ops@alerts.test\nsmtpserver=alerts.test\n");

  // With room again, the same change is saved; an address longer than the file keeps is refused.
  fs::remove(data / "filler");
  ASSERT_TRUE(call<procedure::SetEmailAddress>(channel, kAdmin, mail, reply).ok());
  EXPECT_EQ(reply.result(), 1);
  mail.set_address(std::string(512, 'a'));
  mail.set_address_length(512);
  ASSERT_TRUE(call<procedure::SetEmailAddress>(channel, kAdmin, mail, reply).ok());
  EXPECT_EQ(reply.result(), 0);
  EXPECT_EQ(readWhole(data / "osmde.cfg"), "emailaddr=new@alerts.test\nsmtpserver=mx.alerts.test\nautopwm=1\n");
  engine.kill();
  ::umount(data.c_str());
}

TEST(EngineHardening, OnlyDirectoriesNoOtherUserCanChangeAreTrusted) {
  std::string pattern = (fs::temp_directory_path() / "osm-trust-XXXXXX").string();
  const fs::path base = ::mkdtemp(pattern.data());
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool trusted;
  };
  const Case cases[] = {
      {"root's", 0, 0, 0755, true},
      {"root's, group root may write", 0, 0, 0775, true},
      {"another user's", 1001, 0, 0755, false},
      {"writable by everyone", 0, 0, 0777, false},
      {"writable by everyone, sticky", 0, 0, 01777, false},
      {"writable by another group", 0, 2000, 0775, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path dir = base / std::to_string(n++);
    fs::create_directory(dir);
    ASSERT_EQ(::chown(dir.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
    EXPECT_EQ(!osm::untrustedDirectory(dir.string(), 0).has_value(), c.trusted) << c.what;
  }
  fs::create_directory_symlink(base / "0", base / "link");
  EXPECT_TRUE(osm::untrustedDirectory((base / "link").string(), 0).has_value());
  fs::remove_all(base);
}

}  // namespace
}  // namespace osm::client::testing
