// A block of I/O ports that answers reads and writes at offsets from its base.
#pragma once

#include <cstdint>

namespace osm::boardsim {

class PortUnit {
 public:
  virtual ~PortUnit() = default;
  // False when nothing answers at this offset (the request then fails).
  virtual bool in(uint16_t offset, uint8_t& value) = 0;
  virtual bool out(uint16_t offset, uint8_t value) = 0;
};

}  // namespace osm::boardsim
