// The simulated BMC: answers the BMC device's IPMI requests (SDR repository,
// sensor readings, SEL, FRU device 0, watchdog and the firmware commands) from
// its stores, with the answers tests need configurable (update-mode codes,
// erase polls, busy answers, firmware state).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "event_log.h"
#include "firmware_flash.h"
#include "sdr_repository.h"

namespace osm::boardsim {

struct BmcWatchdog {
  bool set = false;
  bool running = false;
  bool expired = false;
  uint8_t use = 0;
  uint8_t actions = 0;
  uint16_t initialCountdown = 0;  // 100 ms units
  uint16_t remaining = 0;
};

class SimBmc {
 public:
  SimBmc();

  // One request buffer (responder address on) in, the response buffer out
  // (three header bytes, completion code, data), at most `capacity` bytes.
  std::vector<uint8_t> serve(std::span<const uint8_t> request, size_t capacity);

  // Options: enter-update, exit-update, warm-reset, fw-query (completion codes),
  // erase-polls, busy (C0 answers before each erase/program), fw-state (0..2),
  // fru-size, loop (0/1: the last SDR and SEL entry point back to the first),
  // fw-hold (1: every erase and program answers busy until it is set to 0).
  bool setOption(std::string_view key, uint32_t value);

  SdrRepository& repository() { return repository_; }
  EventLog& eventLog() { return eventLog_; }
  FirmwareFlash& flash() { return flash_; }
  std::vector<uint8_t>& fru() { return fru_; }
  const BmcWatchdog& watchdog() const { return watchdog_; }

  // Sensor readings: the raw byte and discrete state bits of a sensor number.
  void setRaw(uint8_t number, uint8_t raw) { raws_[number] = raw; }
  void setStates(uint8_t number, uint16_t states) { states_[number] = states; }
  // Sets the sensor whose SDR ID string is `name` to a physical value, through the
  // record's conversion factors. False when no full sensor record has that name.
  bool setValue(std::string_view name, double value);
  std::optional<double> value(std::string_view name) const;
  // The four Get Sensor Reading data bytes of a sensor with a record.
  std::optional<std::vector<uint8_t>> reading(uint8_t number) const;

  // Counts the watchdog down by one second.
  void tick();
  uint32_t now() const;

 private:
  struct Reply {
    uint8_t code = 0;
    std::vector<uint8_t> data;
  };
  Reply dispatch(uint8_t netFn, uint8_t command, std::span<const uint8_t> data);
  Reply getSdr(std::span<const uint8_t> data) const;
  Reply partialAdd(std::span<const uint8_t> data);
  Reply clearSdr(std::span<const uint8_t> data);
  Reply getSelEntry(std::span<const uint8_t> data) const;
  Reply readFru(std::span<const uint8_t> data, size_t capacity) const;
  Reply writeFru(std::span<const uint8_t> data);
  Reply setWatchdog(std::span<const uint8_t> data);
  Reply firmware(uint8_t command, std::span<const uint8_t> data);
  const SdrRepository::Record* recordOf(uint8_t number) const;
  const SdrRepository::Record* recordNamed(std::string_view name) const;

  SdrRepository repository_;
  EventLog eventLog_;
  FirmwareFlash flash_;
  std::vector<uint8_t> fru_;
  BmcWatchdog watchdog_;
  std::map<uint8_t, uint8_t> raws_;
  std::map<uint8_t, uint16_t> states_;

  uint8_t enterUpdateCode_ = 0x00;
  uint8_t exitUpdateCode_ = 0x00;
  uint8_t warmResetCode_ = 0x00;
  uint8_t firmwareQueryCode_ = 0x00;
  int erasePolls_ = 0;
  int busyAnswers_ = 0;
  int busyLeft_ = 0;
  bool firmwareHeld_ = false;
  uint8_t firmwareState_ = 1;
  int64_t startTime_ = 0;
};

}  // namespace osm::boardsim
