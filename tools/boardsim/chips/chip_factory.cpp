#include "chip_factory.h"

#include <functional>
#include <utility>

#include "chip_models.h"
#include "register_file_chip.h"

namespace osm::boardsim {
namespace {

using Maker = std::function<std::unique_ptr<SimChip>()>;

const std::vector<std::pair<std::string, Maker>>& makers() {
  static const std::vector<std::pair<std::string, Maker>> table{
      {"regs", [] { return std::make_unique<RegisterFileChip>(); }},
      // MODELS
  };
  return table;
}

}  // namespace

std::unique_ptr<SimChip> makeChip(std::string_view model) {
  for (const auto& [name, make] : makers())
    if (name == model) return make();
  return nullptr;
}

std::vector<std::string> chipModels() {
  std::vector<std::string> names;
  for (const auto& entry : makers()) names.push_back(entry.first);
  return names;
}

}  // namespace osm::boardsim
