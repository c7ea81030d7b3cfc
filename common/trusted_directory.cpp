/*
 * Both checks return a reason for refusal and nothing for acceptance, and both accept root or the
 * given owner.
 */
#include "trusted_directory.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace osm {

std::optional<std::string> untrustedDirectory(const std::string& path, uid_t owner) {
  struct stat info {};
  // lstat does not follow a symbolic link, so a link in the directory's place fails the S_ISDIR
  // test below.
  if (::lstat(path.c_str(), &info) != 0) return path + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return path + " is not a directory";
  if (info.st_uid != 0 && info.st_uid != owner) return path + " belongs to uid " + std::to_string(info.st_uid);
  if ((info.st_mode & S_IWOTH) != 0) return path + " is writable by every user";
  // Group write is tolerated only for gid 0, root's group.
  if ((info.st_mode & S_IWGRP) != 0 && info.st_gid != 0) {
    return path + " is writable by group " + std::to_string(info.st_gid);
  }
  return std::nullopt;
}

std::optional<std::string> untrustedPeer(int socket, uid_t owner) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  // SO_PEERCRED reports the peer's credentials as of its connect; a short length means they were
  // not fully read.
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof(peer)) {
    return std::string("cannot read the peer's credentials: ") + std::strerror(errno);
  }
  if (peer.uid != 0 && peer.uid != owner) return "the socket's owner is uid " + std::to_string(peer.uid) + ", not root";
  return std::nullopt;
}

}  // namespace osm
