/*
 * The range is checked before the cast to size_t, so a negative length such as -1 is refused at
 * once instead of becoming a huge size.
 */
#include "checked_text.h"

namespace osm::rpc {

std::optional<std::string_view> checkedArray(const std::string& array, int32_t length, int32_t maxLength) {
  if (length < 0 || length > maxLength) return std::nullopt;
  if (array.size() != static_cast<std::size_t>(length)) return std::nullopt;
  return std::string_view(array);
}

}  // namespace osm::rpc
