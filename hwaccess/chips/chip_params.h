// The configuration keys a driver takes and saves ("<SLVADD>92" and the like):
// keys compare ignoring case (text_case.h), and the saved list is (key, decimal
// value) pairs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "text_case.h"

namespace osm::hw {

struct SavedParam {
  std::string_view key;
  uint32_t value;
  bool saved = true;  // false for a key saved only when non-zero and now zero
};

// GetParam over a driver's saving order: 1 with the index-th key and value, 0 past
// the last key or at a key that is not saved.
int getSavedParam(std::span<const SavedParam> params, int index, std::string& key, std::string& value);

}  // namespace osm::hw
