/*
 * Turns a configuration type keyword into a chip driver by scanning a fixed table in order. Each
 * entry pairs a keyword with a function that builds its driver around the caller's SMBus device.
 */
#include "chip_factory.h"

#include <array>
#include <functional>

#include "adm1027.h"
#include "chip_params.h"
#include "hwmon_chip.h"
#include "intel_xeon.h"
#include "it8712.h"
#include "kvmbsp.h"
#include "n87366.h"
#include "w83627hf.h"
#include "w83627hf_lpc.h"
#include "w83782d.h"

namespace osm::hw {

namespace {

template <class Driver>
std::unique_ptr<HwMonitor> make(SmbDevice& device) {
  return std::make_unique<Driver>(device);
}

struct ChipType {
  std::string_view keyword;
  std::unique_ptr<HwMonitor> (*create)(SmbDevice&);
};

// The first entry that matches, ignoring case, wins. W83627HF_2 builds a different class from
// plain W83627HF here, whereas the watchdog selection uses one driver for both names.
constexpr std::array<ChipType, 9> kChipTypes = {{
    {"W83627HF", make<W83627hf>},
    {"W83627HF_2", make<W83627hfLpc>},
    {"W83782D", make<W83782d>},
    {"ADM1027", make<Adm1027>},
    {"IntelXeon", make<IntelXeon>},
    {"IT8712", make<It8712>},
    {"N87366", make<N87366>},
    {"KVMBSP", make<Kvmbsp>},
    {kHwmonChipType, make<HwmonChip>},  // the running machine's own monitors, through libsensors
}};

}  // namespace

std::unique_ptr<HwMonitor> createChip(std::string_view keyword, SmbDevice& device) {
  for (const ChipType& type : kChipTypes) {
    if (equalsIgnoringCase(keyword, type.keyword)) return type.create(device);
  }
  // An unknown keyword gives null, so callers must check the result before using it.
  return nullptr;
}

}  // namespace osm::hw
