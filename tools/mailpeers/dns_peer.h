// A real DNS server (dnsmasq) on 127.0.0.1:53 inside the test's namespace,
// answering only the records given: nothing is forwarded anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "child_process.h"

namespace osm::mailpeers {

struct MxEntry {
  std::string domain;
  std::string exchange;
  uint16_t preference;
};

struct HostEntry {
  std::string name;
  std::string ipv4;
};

class DnsPeer {
 public:
  // Starts the server and waits until it answers.
  DnsPeer(std::vector<MxEntry> mx, std::vector<HostEntry> hosts);

 private:
  ChildProcess process_;
};

}  // namespace osm::mailpeers
