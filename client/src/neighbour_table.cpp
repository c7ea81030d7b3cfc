/*
 * Reads the kernel's IPv4 neighbour table by sending one rtnetlink dump request and collecting
 * every RTM_NEWNEIGH reply until NLMSG_DONE. parseEntry turns each reply's attributes into a
 * NeighbourEntry. Any receive failure or netlink error makes the whole read give nullopt rather
 * than a partial table.
 */
#include "neighbour_table.h"

#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "unique_fd.h"

namespace osm::client {
namespace {

// 1000 / 100 gives 10 ms per tick, so an ndm_confirmed of 25 ticks becomes 250 ms.
constexpr uint32_t kMsPerClockTick = 1000 / 100;  // the kernel reports ages in USER_HZ ticks

NeighbourEntry parseEntry(const nlmsghdr* header) {
  NeighbourEntry entry;
  const auto* message = static_cast<const ndmsg*>(NLMSG_DATA(header));
  entry.state = message->ndm_state;
  // The bytes left after the aligned ndmsg header are the attribute list, and RTA_OK and RTA_NEXT
  // walk through them until this count runs out.
  int length = static_cast<int>(header->nlmsg_len) - static_cast<int>(NLMSG_LENGTH(sizeof(ndmsg)));
  for (const rtattr* attribute = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(message) +
                                                                   NLMSG_ALIGN(sizeof(ndmsg)));
       RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
    const std::size_t payload = RTA_PAYLOAD(attribute);
    switch (attribute->rta_type) {
      case NDA_DST:
        // An attribute whose payload has an unexpected size is skipped, so the field keeps its
        // default (address 0, or no physical address).
        if (payload == sizeof(in_addr_t)) std::memcpy(&entry.address, RTA_DATA(attribute), payload);
        break;
      case NDA_LLADDR:
        if (payload == 6) {
          PhysicalAddress physical{};
          std::memcpy(physical.data(), RTA_DATA(attribute), 6);
          entry.physical = physical;
        }
        break;
      case NDA_CACHEINFO:
        if (payload >= sizeof(nda_cacheinfo)) {
          nda_cacheinfo info{};
          std::memcpy(&info, RTA_DATA(attribute), sizeof(info));
          entry.confirmedAgeMs = info.ndm_confirmed * kMsPerClockTick;
        }
        break;
      default: break;
    }
  }
  return entry;
}

}  // namespace

std::optional<std::vector<NeighbourEntry>> readNeighbourTable() {
  const UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (!fd) return std::nullopt;
  struct {
    nlmsghdr header;
    ndmsg message;
  } request{};
  // The request is only the header and an ndmsg naming the IPv4 family; NLM_F_DUMP asks for every
  // entry instead of a single lookup.
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
  request.header.nlmsg_type = RTM_GETNEIGH;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.message.ndm_family = AF_INET;
  if (::send(fd.get(), &request, request.header.nlmsg_len, 0) < 0) return std::nullopt;

  std::vector<NeighbourEntry> entries;
  // The buffer is aligned for nlmsghdr so that the header pointers cast from it are valid; one
  // recv may carry several messages.
  alignas(nlmsghdr) std::array<char, 32768> buffer;
  for (;;) {
    const ssize_t received = ::recv(fd.get(), buffer.data(), buffer.size(), 0);
    // The loop keeps receiving until NLMSG_DONE, because a dump can span several datagrams; a
    // closed or failed socket ends it with nothing.
    if (received <= 0) return std::nullopt;
    int length = static_cast<int>(received);
    for (const auto* header = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(header, length);
         header = NLMSG_NEXT(header, length)) {
      // Entries collected from earlier datagrams are returned only here, so a table read halfway
      // never reaches the caller.
      if (header->nlmsg_type == NLMSG_DONE) return entries;
      if (header->nlmsg_type == NLMSG_ERROR) return std::nullopt;
      if (header->nlmsg_type == RTM_NEWNEIGH && header->nlmsg_len >= NLMSG_LENGTH(sizeof(ndmsg))) {
        entries.push_back(parseEntry(header));
      }
    }
  }
}

}  // namespace osm::client
