// Makes a chip model from its name in the board description.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim_chip.h"

namespace osm::boardsim {

std::unique_ptr<SimChip> makeChip(std::string_view model);
std::vector<std::string> chipModels();

}  // namespace osm::boardsim
