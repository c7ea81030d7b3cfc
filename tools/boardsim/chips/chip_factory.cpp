/*
 * Maps the model names used in a board description to chip constructors through one fixed table.
 * makeChip builds a new chip for the first matching name, or returns null when no name matches.
 * chipModels lists the names in table order.
 */
#include "chip_factory.h"

#include <functional>
#include <utility>

#include "chip_models.h"
#include "register_file_chip.h"

namespace osm::boardsim {
namespace {

using Maker = std::function<std::unique_ptr<SimChip>()>;

const std::vector<std::pair<std::string, Maker>>& makers() {
  // Built once on first use and then shared by both lookups.
  static const std::vector<std::pair<std::string, Maker>> table{
      {"regs", [] { return std::make_unique<RegisterFileChip>(); }},
      {"W83627HF", makeW83627hf},
      {"W83782D", makeW83782d},
      {"ADM1027", makeAdm1027},
      {"IntelXeon", makeCpuThermalSensor},
      {"IT8712", makeIt8712},
      {"PC87366", makePc87366},
      {"PC87417-WDT", makePc87417Watchdog},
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
