/*
 * Maps each local-socket descriptor to the uid recorded when its connection was accepted, and
 * answers gRPC's "fd:N" peer names from that map. Both add and uidOf stat the descriptor, so an
 * entry answers only while the same socket, by inode and device, still holds that number.
 */
#include "local_peers.h"

#include <sys/stat.h>

#include <charconv>

namespace osm::engine {

std::optional<int> descriptorOfPeer(std::string_view peer) {
  constexpr std::string_view kPrefix = "fd:";
  if (!peer.starts_with(kPrefix)) return std::nullopt;
  peer.remove_prefix(kPrefix.size());
  int fd = -1;
  const auto [end, error] = std::from_chars(peer.data(), peer.data() + peer.size(), fd);
  // "fd:12" gives 12. "fd:", "fd:12x" and "fd:-1" give nothing; the last parses but is negative.
  if (error != std::errc{} || end != peer.data() + peer.size() || fd < 0) return std::nullopt;
  return fd;
}

bool LocalPeers::add(int fd, uid_t uid) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
  std::lock_guard guard(mutex_);
  // Overwrites any entry left under a reused descriptor number.
  entries_[fd] = Entry{info.st_ino, info.st_dev, uid};
  return true;
}

std::optional<uid_t> LocalPeers::uidOf(std::string_view peer) {
  const std::optional<int> fd = descriptorOfPeer(peer);
  if (!fd) return std::nullopt;
  struct stat info {};
  if (::fstat(*fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  std::lock_guard guard(mutex_);
  const auto it = entries_.find(*fd);
  if (it == entries_.end() || it->second.inode != info.st_ino || it->second.device != info.st_dev) return std::nullopt;
  return it->second.uid;
}

}  // namespace osm::engine
