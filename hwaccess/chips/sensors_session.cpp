/*
 * Shares one libsensors session through a weak pointer. acquire returns the live session or starts
 * a new one; the destructor cleans up when the session started. rescan tears libsensors down and
 * restarts it, bumping the generation, and rescanSoon limits that to once per 5 s.
 */
#include "sensors_session.h"

#include <array>

namespace osm::hw {
namespace {

constexpr auto kRescanSpacing = std::chrono::seconds(5);

// The weak pointer does not keep the session alive, so releasing the last shared holder runs the
// cleanup.
std::weak_ptr<SensorsSession>& current() {
  static std::weak_ptr<SensorsSession> session;
  return session;
}

}  // namespace

std::shared_ptr<SensorsSession> SensorsSession::acquire() {
  if (auto held = current().lock()) return held;
  std::shared_ptr<SensorsSession> session(new SensorsSession());
  // A failed start is not stored, so the next acquire tries again.
  if (!session->start()) return nullptr;
  current() = session;
  return session;
}

SensorsSession::~SensorsSession() {
  if (started_) sensors_cleanup();
}

bool SensorsSession::start() {
  // The system's configuration (/etc/sensors3.conf and /etc/sensors.d) names
  // and scales the chips' inputs as `sensors` shows them.
  started_ = sensors_init(nullptr) == 0;
  lastScan_ = std::chrono::steady_clock::now();
  // The generation bumps even when the start fails.
  ++generation_;
  return started_;
}

bool SensorsSession::rescan() {
  if (started_) sensors_cleanup();
  started_ = false;
  return start();
}

void SensorsSession::rescanSoon() {
  if (std::chrono::steady_clock::now() - lastScan_ >= kRescanSpacing) rescan();
}

const sensors_chip_name* SensorsSession::findChip(std::string_view name) const {
  if (!started_) return nullptr;
  for (const sensors_chip_name* chip : chips()) {
    if (chipName(*chip) == name) return chip;
  }
  return nullptr;
}

std::vector<const sensors_chip_name*> SensorsSession::chips() const {
  std::vector<const sensors_chip_name*> found;
  if (!started_) return found;
  int next = 0;
  while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &next)) found.push_back(chip);
  return found;
}

std::string SensorsSession::chipName(const sensors_chip_name& chip) {
  std::array<char, 128> text{};
  // A negative result gives an empty name; longer names are cut to 127 characters.
  if (sensors_snprintf_chip_name(text.data(), text.size(), &chip) < 0) return {};
  return std::string(text.data());
}

}  // namespace osm::hw
