// The eight chip parameter keys of the configuration and record files, and the
// width each is stored with.
#pragma once

#include <optional>
#include <string_view>

namespace osm::hw {

enum class ParamWidth { Byte, Int32 };

struct ChipParameterKey {
  std::string_view name;  // without brackets, in the canonical spelling
  ParamWidth width;
};

// The key named (ignoring case), or nothing for a name that is not a chip key.
std::optional<ChipParameterKey> findChipParameterKey(std::string_view name);

}  // namespace osm::hw
