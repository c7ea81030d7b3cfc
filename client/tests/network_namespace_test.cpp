// Wake-on-LAN and the physical-address lookup on a real (virtual) network:
// two network namespaces of this test joined by a veth pair. The exports run
// in a process of their own inside the client namespace, as an unprivileged
// user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "testing/readable_copies.h"
#include "testing/command_output.h"

namespace {

using namespace std::chrono_literals;

std::string run(const std::string& command) { return osm::testing::commandOutput(command + " 2>&1"); }

class NetworkNamespaces : public ::testing::Test {
 protected:
  NetworkNamespaces()
      : client_("osmc" + std::to_string(::getpid())), server_("osms" + std::to_string(::getpid())) {}

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    TearDown();
    const std::string setup =
        "ip netns add " + client_ + " && ip netns add " + server_ +
        " && ip -n " + client_ + " link add vc type veth peer name vs netns " + server_ +
        " && ip -n " + server_ + " link set vs address 02:00:5e:10:00:b2" +
        " && ip -n " + client_ + " addr add 10.9.0.1/24 dev vc && ip -n " + server_ + " addr add 10.9.0.2/24 dev vs" +
        " && ip -n " + client_ + " link set vc up && ip -n " + server_ + " link set vs up" +
        " && ip -n " + client_ + " link set lo up && ip -n " + server_ + " link set lo up" +
        // The limited broadcast leaves by the default route.
        " && ip -n " + client_ + " route add default dev vc && echo ok";
    ASSERT_NE(run(setup).find("ok"), std::string::npos) << run(setup);
  }
  void TearDown() override {
    run("ip netns del " + client_);
    run("ip netns del " + server_);
  }

  // One export in the client namespace as user nobody.
  std::string callExport(const std::string& arguments) {
    return run("ip netns exec " + client_ + " env " OSM_HELPER_PREFIX
               " setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 " +
               helper_ + " " + arguments);
  }

  std::string client_, server_;
  ::osm::testing::ReadableCopies copies_;
  const std::string helper_ =
      copies_.add(OSM_CALL_EXPORT).string() + " " + copies_.add(OSM_EXTENSION_LIBRARY).string();
};

TEST_F(NetworkNamespaces, WakeOnLanSendsOneMagicPacketToTheBroadcastAddress) {
  FILE* receiver = ::popen(("ip netns exec " + server_ + " /usr/bin/python3 " + OSM_UDP_RECEIVE + " 56653 5").c_str(), "r");
  ASSERT_NE(receiver, nullptr);
  std::array<char, 1024> line{};
  ASSERT_NE(std::fgets(line.data(), line.size(), receiver), nullptr);
  ASSERT_EQ(std::string(line.data()), "ready\n");

  EXPECT_EQ(callExport("WakeServerOnLAN 00-11-22-33-44-55"), "1\n");
  std::string received;
  while (std::fgets(line.data(), line.size(), receiver) != nullptr) received += line.data();
  ::pclose(receiver);
  std::string expected = "102 ffffffffffff";
  for (int i = 0; i < 16; ++i) expected += "001122334455";
  EXPECT_EQ(received, expected + "\n");

  // A text that does not name six bytes sends nothing.
  EXPECT_EQ(callExport("WakeServerOnLAN 00-11-22-33-44"), "0\n");
  EXPECT_EQ(callExport("WakeServerOnLAN zz-11-22-33-44-55"), "0\n");
}

TEST_F(NetworkNamespaces, PhysicalAddressOfAHostThatAnswersAndNeverOfOneThatLeft) {
  EXPECT_EQ(callExport("GetServerPhysicalAddr 10.9.0.2"), "1\n02-00-5E-10-00-B2\n");
  // Asked again while the kernel still holds the entry as reachable.
  EXPECT_EQ(callExport("GetServerPhysicalAddr 10.9.0.2"), "1\n02-00-5E-10-00-B2\n");

  // The host goes away; its entry in the client's table is still fresh. Its
  // address goes, not its link: a link going down drops the carrier of the
  // client's end, and the kernel then flushes the entry (a moment later).
  run("ip -n " + server_ + " addr del 10.9.0.2/24 dev vs");
  EXPECT_NE(run("ip -n " + client_ + " neigh show 10.9.0.2").find("02:00:5e:10:00:b2"), std::string::npos);
  EXPECT_EQ(callExport("GetServerPhysicalAddr 10.9.0.2"), "0\nuntouched\n");

  EXPECT_EQ(callExport("GetServerPhysicalAddr 10.9.0.77"), "0\nuntouched\n");
  EXPECT_EQ(callExport("GetServerPhysicalAddr no-such-host.invalid"), "0\nuntouched\n");
  EXPECT_EQ(callExport("GetServerPhysicalAddr 127.0.0.1"), "1\n00-00-00-00-00-00\n");
}

}  // namespace
