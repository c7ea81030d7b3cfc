// The engine's local socket for callers on this machine that use their own
// logon: accepts connections itself, admits only root and administrators by
// the peer's uid (SO_PEERCRED), records that uid and hands the connection to
// the gRPC server.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "unique_fd.h"

namespace osm::engine {

class LocalSocket {
 public:
  // Called on the accept thread with a connected, non-blocking socket whose
  // caller is admitted; it takes ownership of the descriptor.
  using Handoff = std::function<void(UniqueFd connection, uid_t uid)>;
  using Admit = std::function<bool(uid_t uid)>;

  LocalSocket() = default;
  ~LocalSocket();
  LocalSocket(const LocalSocket&) = delete;
  LocalSocket& operator=(const LocalSocket&) = delete;

  // Creates the socket file (replacing a stale one), mode 0660, owned by root
  // and `group` when it exists; false with `error` when it cannot listen.
  bool open(const std::string& path, std::optional<gid_t> group, std::string& error);
  bool start(Admit admit, Handoff handoff);
  void stop();

 private:
  void acceptLoop();

  std::string path_;
  UniqueFd listener_;
  UniqueFd stopEvent_;
  Admit admit_;
  Handoff handoff_;
  std::thread thread_;
};

}  // namespace osm::engine
