/*
 * Builds a dnsmasq command line from the MX and host entries plus a fixed readiness record, then
 * starts it as a ChildProcess. The constructor polls with a real DNS query until the readiness
 * name resolves, or throws after 30 seconds. If it throws, the already assigned process_ member is
 * destroyed, which stops dnsmasq.
 */
#include "dns_peer.h"

#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <array>
#include <chrono>
#include <stdexcept>

#include "testing/wait_until.h"

namespace osm::mailpeers {
namespace {

constexpr const char* kReadyName = "ready.mailpeers.test";

// res_ninit reads the system resolver configuration, so this asks whichever nameserver that names;
// any answer of positive length counts as ready.
bool answers() {
  struct __res_state state{};
  if (res_ninit(&state) != 0) return false;
  std::array<unsigned char, 512> answer{};
  int n = res_nquery(&state, kReadyName, ns_c_in, ns_t_a, answer.data(), static_cast<int>(answer.size()));
  res_nclose(&state);
  return n > 0;
}

}  // namespace

DnsPeer::DnsPeer(std::vector<MxEntry> mx, std::vector<HostEntry> hosts) {
  std::vector<std::string> argv = {OSM_MAILPEERS_DNSMASQ, "--keep-in-foreground", "--no-resolv", "--no-hosts",
                                   "--conf-file=/dev/null", "--pid-file=", "--listen-address=127.0.0.1",
                                   "--bind-interfaces", "--port=53"};
  // The readiness record is always added first, so answers() has a name to look up whatever the
  // caller passes.
  argv.push_back(std::string("--host-record=") + kReadyName + ",127.0.0.1");
  for (const MxEntry& e : mx)
    argv.push_back("--mx-host=" + e.domain + "," + e.exchange + "," + std::to_string(e.preference));
  for (const HostEntry& h : hosts) argv.push_back("--host-record=" + h.name + "," + h.ipv4);
  process_ = ChildProcess(argv);
  if (testing::waitUntil([] { return answers(); }, std::chrono::seconds(30))) return;
  throw std::runtime_error("dnsmasq did not start");
}

}  // namespace osm::mailpeers
