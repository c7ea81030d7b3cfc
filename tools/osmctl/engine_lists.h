// The engine's lists through GetListData, which the client library has no
// export for: osmctl makes that call itself over the library's binding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace osm::ctl {

// One item; none when the call failed or the engine refused it.
std::optional<std::string> listItem(uint32_t code);
// Every item of a list whose count is at `countCode` and items at `itemCode` + index.
std::optional<std::vector<std::string>> listItems(uint32_t countCode, uint32_t itemCode);

}  // namespace osm::ctl
