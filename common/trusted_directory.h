// Whether only a trusted user can change what a directory holds: the local
// socket lives in one, and a directory another user can write to would let
// that user put an impostor's socket in its place.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace osm {

// Why `path` is not a directory that only root or `owner` can change (owned by
// another user, writable by others or by a group other than root's, a
// symbolic link, missing); none when it is one.
std::optional<std::string> untrustedDirectory(const std::string& path, uid_t owner);

// Why the process at the other end of a connected local socket is neither
// root nor `owner` (read from the socket's peer credentials); none when it is.
std::optional<std::string> untrustedPeer(int socket, uid_t owner);

}  // namespace osm
