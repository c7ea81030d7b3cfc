// The metrics endpoint: GET /metrics over HTTP, served by libmicrohttpd on one
// thread of its own. Each answer is the text of the engine's latest snapshot,
// rendered once per snapshot, so scrapes never reach the monitor's locks or
// the hardware. Connections are bounded in number (overall and per client
// address) and in idle time, so a flood of scrapes costs at most this thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine_snapshot.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace osm::engine::metrics {

struct MetricsServerLimits {
  unsigned connections = 32;
  unsigned connectionsPerAddress = 8;
  unsigned idleSeconds = 10;
};

// "HOST:PORT", "[IPV6]:PORT" or ":PORT" (every IPv4 address). Port 0 picks a free one.
struct MetricsAddress {
  std::string host;
  uint16_t port = 0;
};
bool parseMetricsAddress(std::string_view text, MetricsAddress& address, std::string& error);

class MetricsServer {
 public:
  using SnapshotSource = std::function<std::shared_ptr<const EngineSnapshot>()>;

  explicit MetricsServer(SnapshotSource source, MetricsServerLimits limits = {});
  ~MetricsServer();
  MetricsServer(const MetricsServer&) = delete;
  MetricsServer& operator=(const MetricsServer&) = delete;

  // Listens on `address` ("HOST:PORT"); false with `error` when it cannot.
  bool start(std::string_view address, std::string& error);
  void stop();
  // The port listened on (the one picked when 0 was asked for); 0 when stopped.
  uint16_t port() const { return port_; }

  // The exposition of the latest snapshot (the server thread's handler asks).
  std::shared_ptr<const std::string> currentText();

 private:
  struct DaemonStop {
    void operator()(MHD_Daemon* daemon) const;
  };
  SnapshotSource source_;
  MetricsServerLimits limits_;
  std::unique_ptr<MHD_Daemon, DaemonStop> daemon_;
  uint16_t port_ = 0;

  std::mutex cacheLock_;  // the rendered text and the snapshot it came from; never nested
  std::shared_ptr<const EngineSnapshot> renderedFrom_;
  std::shared_ptr<const std::string> rendered_;
};

}  // namespace osm::engine::metrics
