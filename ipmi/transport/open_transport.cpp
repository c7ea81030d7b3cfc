/*
 * Chooses a transport from a setting: "sim:PATH", "openipmi" or "lan:HOST:PORT". Anything else
 * gives null, including a bare "sim:" or "lan:" with nothing after it.
 */
#include "freeipmi_transport.h"
#include "ipmi/transport.h"
#include "sim_transport.h"

namespace osm::ipmi {

std::unique_ptr<Transport> openTransport(std::string_view setting, const LanCredentials& credentials) {
  if (setting.starts_with("sim:") && setting.size() > 4) return openSimTransport(std::string(setting.substr(4)));
  if (setting == "openipmi") return openInbandTransport();
  if (setting.starts_with("lan:") && setting.size() > 4) return openLanTransport(std::string(setting.substr(4)), credentials);
  return nullptr;
}

}  // namespace osm::ipmi
