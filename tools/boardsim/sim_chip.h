// A simulated chip at register level: what a driver sees over SMBus or through
// an LPC address/data window, plus the inputs its readings are encoded from.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port_unit.h"

namespace osm::boardsim {

// Reads an I/O port of the board without side effects (board-level signals such
// as a multiplexer select or an SMBus path gate).
using PortProbe = std::function<std::optional<uint8_t>(uint16_t port)>;

class SimChip {
 public:
  SimChip(std::string model, std::vector<std::string> inputNames)
      : model_(std::move(model)), inputNames_(std::move(inputNames)), inputs_(inputNames_.size()) {}
  virtual ~SimChip() = default;
  SimChip(const SimChip&) = delete;
  SimChip& operator=(const SimChip&) = delete;

  const std::string& model() const { return model_; }

  // Register access as the bus sees it (the currently selected bank).
  virtual uint8_t read(uint8_t reg) = 0;
  virtual void write(uint8_t reg, uint8_t value) = 0;
  // Register access for the operator: an explicit bank (-1: the current one),
  // no side effects such as latches.
  virtual uint8_t peek(uint8_t reg, int bank) = 0;
  virtual void poke(uint8_t reg, uint8_t value, int bank) = 0;

  // The 8-bit SMBus address the chip answers at, if it sits on the SMBus.
  virtual std::optional<uint8_t> smbusAddress() const { return smbusAddress_; }
  virtual void setSmbusAddress(uint8_t address8) { smbusAddress_ = address8; }
  // Registers through an address/data pair at base+5/base+6 (LPC chips) or
  // whole port units (Super-I/O chips with their own I/O blocks).
  virtual PortUnit* lpcWindow() { return nullptr; }
  // The Super-I/O logical device whose I/O base places the LPC window.
  virtual std::optional<uint8_t> lpcLogicalDevice() const { return std::nullopt; }
  // Port blocks a Super-I/O chip decodes at the bases of its logical devices.
  struct UnitSlot {
    uint8_t ldn;
    uint16_t span;
    PortUnit* unit;
  };
  virtual std::vector<UnitSlot> superIoUnits() { return {}; }
  // Chip-specific options of the board description ("fan3-select=0x806").
  virtual bool setOption(std::string_view /*key*/, uint32_t /*value*/) { return false; }

  // Called once a second by the server loop (watchdog counters and the like).
  virtual void tick() {}

  // Inputs: the electrical value at the chip's pin (volts at the pin, degrees,
  // revolutions per minute at full duty); none means nothing is connected.
  const std::vector<std::string>& inputNames() const { return inputNames_; }
  std::optional<size_t> inputIndex(std::string_view name) const;
  void setInput(size_t index, std::optional<double> value) { inputs_.at(index) = value; }
  std::optional<double> input(size_t index) const { return inputs_.at(index); }
  // The value the chip measures now (a fan's speed at the current duty).
  virtual std::optional<double> effectiveInput(size_t index) const { return inputs_.at(index); }

  // A chip that stops answering makes every request to it fail.
  bool answering() const { return answering_; }
  void setAnswering(bool on) { answering_ = on; }

  // Board-level access needed by some chips (gates, multiplexers).
  void setPortProbe(PortProbe probe) { probePort_ = std::move(probe); }
  // Answers only while `port` AND mask equals value (a path switched by board logic).
  void setGate(uint16_t port, uint8_t mask, uint8_t value) { gate_ = Gate{port, mask, value}; }
  bool gateOpen() const;

 protected:
  std::optional<double> inputValue(size_t index) const { return inputs_[index]; }
  std::optional<uint8_t> probe(uint16_t port) const { return probePort_ ? probePort_(port) : std::nullopt; }

 private:
  struct Gate {
    uint16_t port;
    uint8_t mask;
    uint8_t value;
  };
  std::string model_;
  std::vector<std::string> inputNames_;
  std::vector<std::optional<double>> inputs_;
  std::optional<uint8_t> smbusAddress_;
  std::optional<Gate> gate_;
  PortProbe probePort_;
  bool answering_ = true;
};

}  // namespace osm::boardsim
