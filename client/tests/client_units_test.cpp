// The client library's local pieces: the magic packet and physical address
// texts, where a server text leads, and the trust-on-first-use store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "binding.h"
#include "magic_packet.h"
#include "server_trust.h"

namespace osm::client {
namespace {

// 102 bytes is 6 sync bytes of 0xFF plus 16 copies of the 6-byte address (16 × 6 = 96). The loop
// steps at = 6, 12, …, 96 and checks the first, second and last byte of each copy.
TEST(MagicPacket, SixSyncBytesThenTheAddressSixteenTimes) {
  const MagicPacket packet = encodeMagicPacket({0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  ASSERT_EQ(packet.size(), 102u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(packet[i], 0xFF);
  for (std::size_t at = 6; at < 102; at += 6) {
    EXPECT_EQ((std::array{packet[at], packet[at + 1], packet[at + 5]}), (std::array<uint8_t, 3>{0x00, 0x11, 0x55}));
  }
}

// Only six two-digit hex groups joined by hyphens are read, in either letter case. Five or seven
// groups, colons, a non-hex digit or a one-digit last group all give an empty result. Formatting
// writes upper case.
TEST(PhysicalAddressText, ReadsSixBytesOrNothing) {
  EXPECT_EQ(parsePhysicalAddress("00-1a-2B-3c-4D-ff"), (PhysicalAddress{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF}));
  for (const char* bad : {"", "00-11-22-33-44", "00-11-22-33-44-55-66", "00:11:22:33:44:55", "0g-11-22-33-44-55",
                          "00-11-22-33-44-5"}) {
    EXPECT_FALSE(parsePhysicalAddress(bad)) << bad;
  }
  EXPECT_EQ(formatPhysicalAddress({0x02, 0x00, 0x5E, 0x10, 0x00, 0xB2}), "02-00-5E-10-00-B2");
}

// With no user, an absent or empty server text, ".", "localhost" or a 127 address without a port
// leads to the local socket. A user or an explicit port sends the call over the network, to port
// 7353 unless the text names another.
TEST(Endpoint, ThisMachineWithoutAUserIsTheLocalSocket) {
  struct Case {
    std::optional<std::string> server;
    bool user;
    bool local;
    std::string host;
    uint16_t port;
  };
  const Case cases[] = {
      {std::nullopt, false, true, "", 0},       {"", false, true, "", 0},
      {".", false, true, "", 0},                {"localhost", false, true, "", 0},
      {"127.0.0.2", false, true, "", 0},        {"127.0.0.1:9000", false, false, "127.0.0.1", 9000},
      {std::nullopt, true, false, "127.0.0.1", 7353}, {"srv.example", false, false, "srv.example", 7353},
      {"10.0.0.5:7000", true, false, "10.0.0.5", 7000},
  };
  for (const Case& c : cases) {
    const auto endpoint = resolveEndpoint(c.server, c.user);
    ASSERT_TRUE(endpoint) << c.server.value_or("(none)");
    EXPECT_EQ(endpoint->local, c.local) << c.server.value_or("(none)");
    if (!c.local) {
      EXPECT_EQ(endpoint->host, c.host);
      EXPECT_EQ(endpoint->port, c.port);
    }
  }
  // A zero, out-of-range or non-numeric port is refused, and so is a host text with a space, a
  // line break or a slash.
  for (const char* bad : {"host:0", "host:99999", "host:x", "a b", "evil\nhost", "host/../x"}) {
    EXPECT_FALSE(resolveEndpoint(std::string(bad), true)) << bad;
  }
}

TEST(TrustStore, RemembersTheFirstCertificateAndRefusesAnother) {
  // The process id in the name keeps concurrent test runs from sharing one store file.
  const auto dir = std::filesystem::temp_directory_path() / ("osm-trust-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  TrustStore store((dir / "known_engines").string());
  // decide returns kFirstUse for an unseen server and records its fingerprint, and kKnown when it
  // matches again. Another server gets its own entry.
  EXPECT_EQ(store.decide("srv:7353", "aa11"), TrustDecision::kFirstUse);
  EXPECT_EQ(store.decide("srv:7353", "aa11"), TrustDecision::kKnown);
  EXPECT_EQ(store.decide("other:7353", "bb22"), TrustDecision::kFirstUse);
  // A different fingerprint gives kChanged and leaves the first one stored, as the lookup below
  // shows.
  EXPECT_EQ(store.decide("srv:7353", "cc33"), TrustDecision::kChanged);
  EXPECT_EQ(store.lookup("srv:7353"), "aa11");
  // A server text that could forge a line of the file is not remembered.
  EXPECT_EQ(store.decide("evil 0000\nsrv:7353", "dd44"), TrustDecision::kUnusable);
  EXPECT_EQ(store.lookup("srv:7353"), "aa11");
  // The changed-certificate message names the store file, so the user can find the entry to
  // forget.
  EXPECT_NE(changedCertificateMessage("srv:7353", store.path()).find(store.path()), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace osm::client
