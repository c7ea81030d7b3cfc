// Writing a FRU image to FRU device 0 in 16-byte requests.
#pragma once

#include <cstdint>
#include <span>

namespace osm::fwburn {

inline constexpr int kFruWritten = 1;
inline constexpr int kFruRefused = -1;
inline constexpr int kFruAreaTooSmall = -2;

int writeFruImage(std::span<const uint8_t> image);

}  // namespace osm::fwburn
