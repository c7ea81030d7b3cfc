// GetServerPhysicalAddr without privileges: a datagram to the server makes
// the kernel resolve its address, and the answer is read from the neighbour
// table. An entry counts only with proof that the host answers now: the kernel
// confirmed it after the probe began, or the host answered the probe (with
// "port unreachable"). A cached entry of a host that has gone is never given.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <linux/errqueue.h>
#include <linux/neighbour.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "magic_packet.h"
#include "neighbour_table.h"
#include "osmextension.h"
#include "unique_fd.h"

namespace {

using Clock = std::chrono::steady_clock;
using osm::client::NeighbourEntry;

// The probe waits up to 3 s and rereads the neighbour table every 10 ms, which comes to at most
// about 300 reads.
constexpr auto kAnswerTime = std::chrono::seconds(3);
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr uint16_t kDiscardPort = 9;
// An entry in any of these states carries a resolved address; NUD_INCOMPLETE and NUD_FAILED are
// not among them.
constexpr uint16_t kUsableStates = NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT;

// A dotted address is used as it is; any other text goes through getaddrinfo, and only the first
// IPv4 result counts. The unique_ptr frees the list after sin_addr has been copied out.
std::optional<in_addr> resolve(const char* server) {
  in_addr address{};
  if (::inet_pton(AF_INET, server, &address) == 1) return address;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (::getaddrinfo(server, nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
  return reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
}

// When the table holds several entries for the address, the first one is returned.
std::optional<NeighbourEntry> entryFor(in_addr address) {
  const auto table = osm::client::readNeighbourTable();
  if (!table) return std::nullopt;
  for (const NeighbourEntry& entry : *table) {
    if (entry.address == address.s_addr) return entry;
  }
  return std::nullopt;
}

enum class ProbeAnswer { kNone, kHostAnswered, kUnreachable };

// What came back to the probe socket so far.
ProbeAnswer probeAnswer(int fd) {
  char byte;
  // A non-blocking read that finds no datagram and no queued error fails with EAGAIN and falls to
  // kNone. ECONNREFUSED means the host sent back "port unreachable", so it is up.
  if (::recv(fd, &byte, 1, MSG_DONTWAIT) >= 0) return ProbeAnswer::kHostAnswered;  // a service answered
  switch (errno) {
    case ECONNREFUSED: return ProbeAnswer::kHostAnswered;
    case EHOSTUNREACH:
    case ENETUNREACH: return ProbeAnswer::kUnreachable;
    default: return ProbeAnswer::kNone;
  }
}

// Connecting a UDP socket sets its destination, so errors reported for it can be read back with
// recv. The single byte sent makes the kernel resolve the neighbour.
std::optional<osm::client::PhysicalAddress> lookUp(in_addr address) {
  const osm::UniqueFd probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!probe) return std::nullopt;
  const int on = 1;
  ::setsockopt(probe.get(), IPPROTO_IP, IP_RECVERR, &on, sizeof(on));
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(kDiscardPort);
  target.sin_addr = address;
  if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) return std::nullopt;
  const Clock::time_point start = Clock::now();
  const char nothing = 0;
  // An EHOSTUNREACH from send does not end the probe; the neighbour table or the socket's error
  // queue then decides.
  if (::send(probe.get(), &nothing, 1, 0) < 0 && errno != EHOSTUNREACH) return std::nullopt;

  bool hostAnswered = false;
  while (Clock::now() - start < kAnswerTime) {
    switch (probeAnswer(probe.get())) {
      case ProbeAnswer::kHostAnswered: hostAnswered = true; break;
      case ProbeAnswer::kUnreachable: return std::nullopt;
      case ProbeAnswer::kNone: break;
    }
    // since is the time in milliseconds since the probe began. An entry confirmed confirmedAgeMs
    // ago was confirmed after the start when the age is not larger: with since 40 and age 20, it
    // was confirmed 20 ms in.
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (const std::optional<NeighbourEntry> entry = entryFor(address)) {
      // NUD_FAILED means resolution was given up, so waiting longer cannot help.
      if (entry->state & NUD_FAILED) return std::nullopt;
      const bool confirmedSinceProbe = (entry->state & NUD_REACHABLE) && entry->confirmedAgeMs <= since;
      if (entry->physical && (entry->state & kUsableStates) && (confirmedSinceProbe || hostAnswered)) {
        return entry->physical;
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::nullopt;
}

}  // namespace

extern "C" int GetServerPhysicalAddr(const char* server, char* out18) {
  if (server == nullptr || out18 == nullptr) return 0;
  try {
    const std::optional<in_addr> address = resolve(server);
    if (!address) return 0;
    std::optional<osm::client::PhysicalAddress> physical;
    // A loopback target has no neighbour entry, so a zero address is given without probing.
    if (ntohl(address->s_addr) == INADDR_LOOPBACK) {
      physical = osm::client::PhysicalAddress{};
    } else {
      physical = lookUp(*address);
    }
    if (!physical) return 0;
    const std::string text = osm::client::formatPhysicalAddress(*physical);
    // The text is 17 characters plus its terminator, so out18 needs room for 18 bytes. The
    // function returns 1 on success and 0 on every failure, including a thrown exception.
    std::memcpy(out18, text.c_str(), text.size() + 1);
    return 1;
  } catch (...) {
    return 0;
  }
}
