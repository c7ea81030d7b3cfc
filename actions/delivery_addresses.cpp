/*
 * Works out where mail for a name goes. An MX query through a resolver state of its own yields
 * exchangers, and each is resolved to IPv4 addresses and sorted by preference. When the query
 * itself fails, the name's own addresses are used at a fixed preference. decodeMxAnswer parses raw
 * answer bytes with the resolver library's message parser and can also be called alone.
 * bestMailExchanger runs the same query but returns one host name instead of addresses.
 */
#include "delivery_addresses.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace osm::act {
namespace {

// Size of the buffer the raw answer is read into.
constexpr size_t kAnswerBytes = 4096;
// Only used when there is no MX answer, so every entry then has this preference and the order is
// the resolver's.
constexpr uint16_t kHostPreference = 1;

// Every IPv4 address the host resolves to, in the resolver's order; empty when the lookup fails.
std::vector<std::string> ipv4AddressesOf(const std::string& host) {
  std::vector<std::string> out;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return out;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
  for (addrinfo* a = found; a; a = a->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    // Addresses that cannot be formatted are skipped.
    if (::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text))
      out.emplace_back(text);
  }
  return out;
}

// nullopt when the query itself fails (no such name, no MX data, no answer at all).
std::optional<std::vector<MxRecord>> queryMx(const std::string& name) {
  std::array<uint8_t, kAnswerBytes> answer{};
  struct __res_state state{};
  // res_ninit loads the system resolver configuration into this local state, which is closed right
  // after the one query.
  if (::res_ninit(&state) != 0) return std::nullopt;
  int length = ::res_nquery(&state, name.c_str(), ns_c_in, ns_t_mx, answer.data(), static_cast<int>(answer.size()));
  ::res_nclose(&state);
  if (length < 0) return std::nullopt;
  // res_nquery can report a length beyond the buffer when the answer was cut, so the span is
  // clamped to the bytes actually held.
  return decodeMxAnswer(std::span(answer.data(), std::min<size_t>(static_cast<size_t>(length), answer.size())), name);
}

}  // namespace

std::vector<MxRecord> decodeMxAnswer(std::span<const uint8_t> answer, const std::string& name) {
  std::vector<MxRecord> out;
  ns_msg message;
  // An unparsable answer gives an empty list, not nullopt. deliveryAddressesFor then finds no
  // addresses instead of falling back to the host itself.
  if (::ns_initparse(answer.data(), static_cast<int>(answer.size()), &message) != 0) return out;
  for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
    ns_rr record;
    if (::ns_parserr(&message, ns_s_an, i, &record) != 0) break;
    // The owner name is compared as exact text, so a case difference also ends the walk.
    if (name != ns_rr_name(record)) break;
    // MX data is a 16-bit preference followed by the exchange name. Fewer than 3 bytes cannot hold
    // both, so such records are skipped, as are other types.
    if (ns_rr_type(record) != ns_t_mx || ns_rr_rdlen(record) < 3) continue;
    const uint8_t* data = ns_rr_rdata(record);
    char exchange[NS_MAXDNAME] = {};
    // The name may point back into the message through compression, which is why the whole
    // message's bounds are passed. Names that fail to expand are skipped.
    if (::ns_name_uncompress(ns_msg_base(message), ns_msg_end(message), data + 2, exchange, sizeof exchange) < 0)
      continue;
    // Preference is read big-endian from the first two data bytes, e.g. 0x00 0x0A gives 10.
    out.push_back({exchange, static_cast<uint16_t>(data[0] << 8 | data[1])});
  }
  return out;
}

std::vector<DeliveryAddress> deliveryAddressesFor(const std::string& name) {
  std::vector<DeliveryAddress> out;
  auto exchangers = queryMx(name);
  // The MX query failed outright: deliver to the name's own addresses.
  if (!exchangers) {
    for (std::string& address : ipv4AddressesOf(name)) out.push_back({std::move(address), kHostPreference});
    return out;
  }
  for (const MxRecord& mx : *exchangers)
    for (std::string& address : ipv4AddressesOf(mx.exchange)) out.push_back({std::move(address), mx.preference});
  // The stable sort keeps answer order among equal preferences. Example: exchanger a at 20 with
  // two addresses and b at 10 with one give b's address first, then a's two.
  std::stable_sort(out.begin(), out.end(),
                   [](const DeliveryAddress& a, const DeliveryAddress& b) { return a.preference < b.preference; });
  return out;
}

std::string bestMailExchanger(const std::string& name) {
  auto exchangers = queryMx(name);
  // A failed query or no usable MX record: the name itself is taken as the mail host.
  if (!exchangers || exchangers->empty()) return name;
  // min_element returns the first of several equal minima.
  auto best = std::min_element(exchangers->begin(), exchangers->end(),
                               [](const MxRecord& a, const MxRecord& b) { return a.preference < b.preference; });
  return best->exchange;
}

}  // namespace osm::act
