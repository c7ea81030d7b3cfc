#include "chip_params.h"

#include <algorithm>
#include <cctype>

namespace osm::hw {

bool keyEquals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

int getSavedParam(std::span<const SavedParam> params, int index, std::string& key, std::string& value) {
  if (index < 0 || static_cast<size_t>(index) >= params.size()) return 0;
  const SavedParam& param = params[static_cast<size_t>(index)];
  if (!param.saved) return 0;
  key = param.key;
  value = std::to_string(param.value);
  return 1;
}

}  // namespace osm::hw
