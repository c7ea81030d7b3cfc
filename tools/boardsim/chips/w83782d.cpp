// W83782D hardware monitor: PWM 0x5B drives fan 1, 0x5A fan 2 and 0x5E fan 3
// (0x5F drives a fan without tachometer). On boards that route four fan
// tachometers to its fan 3 input through a selector port, the option
// fan3-select=PORT names that port (bits 2..5 pick fan3a..fan3d).
#include "chip_models.h"
#include "winbond_hwm.h"

namespace osm::boardsim {

std::unique_ptr<SimChip> makeW83782d() {
  static const WinbondVariant variant{"W83782D", 0x30, {0x5B, 0x5A, 0x5E}, true};
  auto chip = std::make_unique<WinbondHwm>(variant);
  chip->poke(0x5F, 0xFF, 0);
  return chip;
}

}  // namespace osm::boardsim
