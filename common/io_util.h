// Whole-buffer reads and writes on stream sockets and pipes, retrying on EINTR
// and short transfers. Writes never raise SIGPIPE.
#pragma once

#include <cstdint>
#include <span>

namespace osm {

// True when every byte was written.
bool writeAll(int fd, std::span<const uint8_t> bytes);
// True when exactly bytes.size() bytes were read; false on EOF, error or time-out.
bool readExact(int fd, std::span<uint8_t> bytes);

}  // namespace osm
