// W83627HF hardware monitor: PWM 0x5A drives fan 1 and 0x5B fan 2; fan 3 has
// no PWM output. Its Super-I/O side (chip ID 0x52, watchdog in logical device
// 8) is the board's "superio ... W83627HF".
#include "chip_models.h"
#include "winbond_hwm.h"

namespace osm::boardsim {

std::unique_ptr<SimChip> makeW83627hf() {
  static const WinbondVariant variant{"W83627HF", 0x21, {0x5A, 0x5B, 0}, false};
  return std::make_unique<WinbondHwm>(variant);
}

}  // namespace osm::boardsim
