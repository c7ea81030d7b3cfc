// Runs OpenIPMI's ipmi_sim on loopback for a test: the sample BMC board's
// repository, SEL and FRU (boards/BMC01), a LAN channel on a free UDP port with
// the user "osm", and its console for driving sensors. Its state folder is
// private and fresh each time. Stopped and reaped when the object goes away;
// throws std::runtime_error when it cannot start.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "ipmi/transport.h"

namespace osm::ipmi::testing {

class IpmiSimProcess {
 public:
  IpmiSimProcess();
  ~IpmiSimProcess();
  IpmiSimProcess(const IpmiSimProcess&) = delete;
  IpmiSimProcess& operator=(const IpmiSimProcess&) = delete;

  // "lan:127.0.0.1:PORT" and the credentials it accepts.
  std::string transportSetting() const { return "lan:127.0.0.1:" + std::to_string(lanPort_); }
  LanCredentials credentials() const { return {"osm", "osmpass"}; }
  uint16_t lanPort() const { return lanPort_; }
  // One console command (e.g. "sensor_set_value 0x20 0 1 90 1"); true when sent.
  bool console(const std::string& command) const;
  // The output of one of FreeIPMI's tools (e.g. "ipmi-sel") run against this
  // simulator with `options`; its SDR cache lives in the simulator's own folder.
  std::string freeIpmi(const std::string& tool, const std::string& options = "") const;

 private:
  std::filesystem::path dir_;
  uint16_t lanPort_ = 0;
  uint16_t consolePort_ = 0;
  pid_t pid_ = -1;
};

}  // namespace osm::ipmi::testing
