/*
 * Both loops keep reading or writing until the whole span is transferred, retrying only on EINTR;
 * an empty span returns true at once.
 */
#include "io_util.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace osm {

bool writeAll(int fd, std::span<const uint8_t> bytes) {
  struct stat st {};
  const bool isSocket = fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
  size_t done = 0;
  while (done < bytes.size()) {
    // Sockets go through send with MSG_NOSIGNAL, so a closed peer fails with EPIPE instead of a
    // signal; if fstat fails, plain write is used.
    const ssize_t n = isSocket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                               : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool readExact(int fd, std::span<uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace osm
