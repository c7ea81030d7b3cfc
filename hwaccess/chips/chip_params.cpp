/*
 * Serves a driver's saved-parameter list by index, writing each value as decimal text. An
 * out-of-range index and an unsaved entry both yield 0.
 */
#include "chip_params.h"

namespace osm::hw {

int getSavedParam(std::span<const SavedParam> params, int index, std::string& key, std::string& value) {
  if (index < 0 || static_cast<size_t>(index) >= params.size()) return 0;
  const SavedParam& param = params[static_cast<size_t>(index)];
  if (!param.saved) return 0;
  key = param.key;
  value = std::to_string(param.value);
  return 1;
}

}  // namespace osm::hw
