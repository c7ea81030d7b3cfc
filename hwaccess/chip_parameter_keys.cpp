/*
 * Holds the eight chip parameter keys with their widths, looked up by name ignoring case. The
 * width decides whether a value is stored as a byte or as 32 bits.
 */
#include "chip_parameter_keys.h"

#include <array>

#include "text_util.h"

namespace osm::hw {
namespace {

constexpr std::array<ChipParameterKey, 8> kKeys = {{
    {"SLVADD", ParamWidth::Byte},
    {"VCCFLAG", ParamWidth::Byte},
    {"LPCADD", ParamWidth::Int32},
    {"DIODE", ParamWidth::Byte},
    {"CLK", ParamWidth::Byte},
    {"IDXREG", ParamWidth::Int32},
    {"BOARD", ParamWidth::Int32},
    {"SPNUM", ParamWidth::Int32},
}};

}  // namespace

std::optional<ChipParameterKey> findChipParameterKey(std::string_view name) {
  for (const auto& key : kKeys) {
    // The returned key carries the table's canonical spelling, not the caller's.
    if (equalsIgnoringCase(key.name, name)) return key;
  }
  return std::nullopt;
}

}  // namespace osm::hw
