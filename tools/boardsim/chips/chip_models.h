// Constructors of the chip models, one file each.
#pragma once

#include <memory>

#include "sim_chip.h"

namespace osm::boardsim {

std::unique_ptr<SimChip> makeW83627hf();
std::unique_ptr<SimChip> makeW83782d();
std::unique_ptr<SimChip> makeAdm1027();
std::unique_ptr<SimChip> makeCpuThermalSensor();
std::unique_ptr<SimChip> makeIt8712();
std::unique_ptr<SimChip> makePc87366();
std::unique_ptr<SimChip> makePc87417Watchdog();

}  // namespace osm::boardsim
