// The simulated board: everything the driver's nine requests can reach (SMBus
// chips, I/O ports, Super-I/O configuration spaces, clock memory, the PCI
// configuration dword, the board number) and the sensors bound to chip inputs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bmc/sim_bmc.h"
#include "request_log.h"
#include "sim_chip.h"
#include "super_io.h"

namespace osm::boardsim {

// A physical quantity wired to a chip input. The chip sees
// (value - offset) / scale at its pin (board dividers and offsets).
struct Sensor {
  std::string name;
  std::string chipName;
  SimChip* chip = nullptr;
  size_t input = 0;
  std::optional<double> value;
  double scale = 1.0;
  double offset = 0.0;
};

struct ServedReply {
  bool ok = false;
  std::array<uint8_t, 256> output{};
  uint16_t length = 0;
};

class Board {
 public:
  Board();

  // The nine driver requests, decoded from their buffers, and the BMC device's
  // probe and request when the board has a BMC. Logged.
  ServedReply serve(uint32_t code, std::span<const uint8_t> input, uint16_t outputCapacity);

  // I/O space, as a request sees it (with side effects).
  bool portIn(uint16_t port, uint8_t& value);
  bool portOut(uint16_t port, uint8_t value);
  // A port's value without side effects, for board logic and the operator.
  std::optional<uint8_t> probePort(uint16_t port) const;

  // Building the board.
  void setBoardNumber(std::optional<uint32_t> number) { boardNumber_ = number; }
  std::optional<uint32_t> boardNumber() const { return boardNumber_; }
  void setPciDword(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t value);
  std::optional<uint32_t> pciDword(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg) const;
  uint8_t& rtcByte(uint8_t index) { return rtc_[index & 0x7F]; }
  void setPlainPort(uint16_t port, uint8_t value) { plainPorts_[port] = value; }
  bool hasPlainPort(uint16_t port) const { return plainPorts_.contains(port); }
  SuperIo* addSuperIo(uint16_t indexPort, SioKey key);
  SuperIo* superIo(uint16_t indexPort);
  SimChip* addChip(std::string name, std::unique_ptr<SimChip> chip);
  SimChip* chip(std::string_view name);
  const std::map<std::string, std::unique_ptr<SimChip>, std::less<>>& chips() const { return chips_; }
  // Maps a chip's port unit at a fixed base or at the base of a logical device.
  void mapPorts(PortUnit* unit, uint16_t fixedBase, uint16_t span);
  void mapPorts(PortUnit* unit, SuperIo* sio, uint8_t ldn, uint16_t span);
  // Owns a port unit that belongs to no chip register file (a chip's extra blocks).
  PortUnit* keepUnit(std::unique_ptr<PortUnit> unit);

  bool addSensor(Sensor sensor, std::string& error);
  Sensor* sensor(std::string_view name);
  const std::vector<Sensor>& sensors() const { return sensors_; }
  // Sets the physical value of a sensor (none: disconnected).
  bool setSensorValue(std::string_view name, std::optional<double> value);

  // The board's BMC, for boards whose description declares one.
  SimBmc* addBmc();
  SimBmc* bmc() { return bmc_.get(); }

  void tick();
  RequestLog& log() { return log_; }

 private:
  struct PortMapping {
    PortUnit* unit;
    uint16_t fixedBase;
    SuperIo* sio;
    uint8_t ldn;
    uint16_t span;
  };
  std::optional<uint16_t> mappingBase(const PortMapping& mapping) const;
  PortUnit* unitAt(uint16_t port, uint16_t& offset) const;
  SimChip* smbusChip(uint8_t address8);
  bool execute(uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out);

  std::optional<uint32_t> boardNumber_;
  std::map<std::tuple<uint8_t, uint8_t, uint8_t, uint8_t>, uint32_t> pci_;
  std::array<uint8_t, 128> rtc_{};
  uint8_t rtcIndex_ = 0;
  std::map<uint16_t, uint8_t> plainPorts_;
  std::map<uint16_t, std::unique_ptr<SuperIo>> superIos_;
  std::map<std::string, std::unique_ptr<SimChip>, std::less<>> chips_;
  std::vector<std::unique_ptr<PortUnit>> extraUnits_;
  std::vector<PortMapping> mappings_;
  std::vector<Sensor> sensors_;
  std::unique_ptr<SimBmc> bmc_;
  RequestLog log_;
};

}  // namespace osm::boardsim
