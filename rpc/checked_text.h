// Marshalling helpers for arrays that travel with a separate length: the
// length must agree exactly with the array, be non-negative and bounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace osm::rpc {

// The array when `length` equals its size and lies within [0, maxLength].
std::optional<std::string_view> checkedArray(const std::string& array, int32_t length, int32_t maxLength);

// A text argument whose length is absent or not positive means "none".
inline std::string_view textOrEmpty(const char* text, int32_t length) {
  return (text == nullptr || length <= 0) ? std::string_view{} : std::string_view(text, static_cast<std::size_t>(length));
}

}  // namespace osm::rpc
