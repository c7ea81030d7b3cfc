/*
 * Answers only the board-number query, putting kHostBoardNumber at the reply's data offset. Every
 * other request code fails.
 */
#include "host_backend.h"

#include "control_codes.h"
#include "host_board_number.h"
#include "request_layout.h"

namespace osm::hw {
namespace {

class HostBackend final : public DeviceBackend {
 public:
  bool control(uint32_t code, std::span<const uint8_t> /*input*/, std::span<uint8_t> output) override {
    // Output shorter than 4 bytes is refused before putU32 writes to it.
    if (static_cast<ControlCode>(code) != ControlCode::QueryBoardNumber || output.size() < 4) return false;
    layout::putU32(output, layout::reply::kData, kHostBoardNumber);
    return true;
  }
};

}  // namespace

std::unique_ptr<DeviceBackend> openHostBackend() { return std::make_unique<HostBackend>(); }

}  // namespace osm::hw
