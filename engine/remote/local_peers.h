// Who is at the other end of each local-socket connection handed to gRPC.
// gRPC names such a caller only "fd:N"; the descriptor number alone could be
// reused by a later connection, so each entry also holds the socket's inode,
// which is checked against the descriptor at every look-up.
#pragma once

#include <sys/types.h>

#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace osm::engine {

class LocalPeers {
 public:
  // Records the peer uid of a connected socket before gRPC takes it over.
  bool add(int fd, uid_t uid);
  // The uid for a call whose peer is `peer` ("fd:N"), when N is still the
  // socket that was recorded.
  std::optional<uid_t> uidOf(std::string_view peer);

 private:
  struct Entry {
    ino_t inode;
    dev_t device;
    uid_t uid;
  };
  std::mutex mutex_;
  std::map<int, Entry> entries_;
};

// "fd:N" gives N; anything else nothing.
std::optional<int> descriptorOfPeer(std::string_view peer);

}  // namespace osm::engine
