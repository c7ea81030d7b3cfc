/*
 * Implements the simulated board's side of each request. serve() sends the BMC device's probe and
 * request codes to the SimBmc. Every other code goes to execute(), but only after its buffer sizes
 * match the code's request shape, and each request is logged. execute() decodes the buffer into an
 * SMBus byte transfer on a chip, a port access, or a PCI or board-number lookup. portIn and
 * portOut try plain ports first, then the clock index/data pair, then the Super-I/O index/data
 * pairs, then mapped port units, whose base may follow a Super-I/O logical device.
 */
#include "board.h"

#include <algorithm>

#include "control_codes.h"
#include "ipmi/device_buffer.h"
#include "log.h"
#include "request_layout.h"

namespace osm::boardsim {
namespace {
using hw::ControlCode;
namespace layout = hw::layout;

// The index port selects one of the 128 clock-memory bytes, and the data port reads or writes that
// byte.
constexpr uint16_t kRtcIndexPort = 0x70;
constexpr uint16_t kRtcDataPort = 0x71;
}  // namespace

Board::Board() = default;

void Board::setPciDword(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t value) {
  // The key uses the dword-aligned register, so a write to register 0x42 is stored at 0x40, and
  // every byte offset within that dword reads the same value.
  pci_[{bus, device, function, static_cast<uint8_t>(reg & 0xFC)}] = value;
}

std::optional<uint32_t> Board::pciDword(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg) const {
  const auto it = pci_.find({bus, device, function, static_cast<uint8_t>(reg & 0xFC)});
  if (it == pci_.end()) return std::nullopt;
  return it->second;
}

SuperIo* Board::addSuperIo(uint16_t indexPort, SioKey key) {
  // operator[] reuses an existing slot, so a second Super-I/O on the same index port destroys the
  // first object and any pointer to it.
  auto& slot = superIos_[indexPort];
  slot = std::make_unique<SuperIo>(indexPort, key);
  return slot.get();
}

SuperIo* Board::superIo(uint16_t indexPort) {
  const auto it = superIos_.find(indexPort);
  return it == superIos_.end() ? nullptr : it->second.get();
}

SimChip* Board::addChip(std::string name, std::unique_ptr<SimChip> chip) {
  // The probe is installed before the insert, so a chip whose name is already taken gets one too;
  // that chip stays in the argument and is destroyed on return.
  chip->setPortProbe([this](uint16_t port) { return probePort(port); });
  auto [it, inserted] = chips_.try_emplace(std::move(name), std::move(chip));
  return inserted ? it->second.get() : nullptr;
}

SimChip* Board::chip(std::string_view name) {
  const auto it = chips_.find(name);
  return it == chips_.end() ? nullptr : it->second.get();
}

void Board::mapPorts(PortUnit* unit, uint16_t fixedBase, uint16_t span) {
  mappings_.push_back({unit, fixedBase, nullptr, 0, span});
}

void Board::mapPorts(PortUnit* unit, SuperIo* sio, uint8_t ldn, uint16_t span) {
  // Mapping through a logical device creates that device, so its base and activation registers
  // exist even if no ldn line declared it.
  sio->addLogicalDevice(ldn);
  mappings_.push_back({unit, 0, sio, ldn, span});
}

PortUnit* Board::keepUnit(std::unique_ptr<PortUnit> unit) {
  extraUnits_.push_back(std::move(unit));
  return extraUnits_.back().get();
}

bool Board::addSensor(Sensor sensor, std::string& error) {
  if (this->sensor(sensor.name)) {
    error = "sensor \"" + sensor.name + "\" defined twice";
    return false;
  }
  SimChip* owner = chip(sensor.chipName);
  if (!owner) {
    error = "no chip \"" + sensor.chipName + "\"";
    return false;
  }
  // The name and value are copied before the move, because `sensor` is empty afterwards;
  // setSensorValue then pushes the initial value, or none, to the chip pin.
  sensor.chip = owner;
  const std::string name = sensor.name;
  const auto value = sensor.value;
  // sensors_ is a vector, so a pointer returned by sensor() is invalidated when a later sensor is
  // added.
  sensors_.push_back(std::move(sensor));
  return setSensorValue(name, value);
}

Sensor* Board::sensor(std::string_view name) {
  for (auto& s : sensors_)
    if (s.name == name) return &s;
  return nullptr;
}

bool Board::setSensorValue(std::string_view name, std::optional<double> value) {
  Sensor* s = sensor(name);
  if (!s) return false;
  s->value = value;
  std::optional<double> pin;
  // Example: with scale 2, offset 0.5 and value 12.5, the pin sees (12.5 - 0.5) / 2 = 6. With no
  // value, the pin gets none.
  if (value) pin = (*value - s->offset) / s->scale;
  s->chip->setInput(s->input, pin);
  return true;
}

void Board::tick() {
  for (auto& [name, chip] : chips_) chip->tick();
  if (bmc_) {
    // `running` is read before the tick, so the warning appears only on a tick that starts with
    // the watchdog running.
    const bool wasRunning = bmc_->watchdog().running;
    bmc_->tick();
    if (wasRunning && bmc_->watchdog().expired) logLine(Level::Warning, "BMC watchdog expired: the board would reset now");
  }
  for (auto& [port, sio] : superIos_)
    if (sio->tick()) logLine(Level::Warning, "W83627HF watchdog expired: the board would reset now");
}

std::optional<uint16_t> Board::mappingBase(const PortMapping& mapping) const {
  // A fixed mapping always has a base. A Super-I/O mapping takes its base from the logical device
  // and may have none, in which case unitAt skips it.
  if (!mapping.sio) return mapping.fixedBase;
  return mapping.sio->activeBase(mapping.ldn);
}

PortUnit* Board::unitAt(uint16_t port, uint16_t& offset) const {
  for (const auto& mapping : mappings_) {
    const auto base = mappingBase(mapping);
    // The first mapping in insertion order wins. Example: base 0x290 with span 8 covers ports
    // 0x290 to 0x297, giving offsets 0 to 7.
    if (base && port >= *base && port - *base < mapping.span) {
      offset = static_cast<uint16_t>(port - *base);
      return mapping.unit;
    }
  }
  return nullptr;
}

bool Board::portIn(uint16_t port, uint8_t& value) {
  // Plain ports are checked first, so a plain port hides the clock ports, Super-I/O ports and
  // mapped units at the same address.
  if (const auto it = plainPorts_.find(port); it != plainPorts_.end()) {
    value = it->second;
    return true;
  }
  if (port == kRtcIndexPort) {
    value = rtcIndex_;
    return true;
  }
  if (port == kRtcDataPort) {
    // rtcIndex_ stays below 128 because portOut masks it, so this access stays inside rtc_.
    value = rtc_[rtcIndex_];
    return true;
  }
  // Super-I/Os are keyed by their even index port. port & ~1 finds the pair and port & 1 selects
  // index (0) or data (1); for example, 0x2F maps to the Super-I/O at 0x2E, offset 1.
  if (const auto it = superIos_.find(port & ~1u); it != superIos_.end()) return it->second->in(port & 1, value);
  uint16_t offset = 0;
  PortUnit* unit = unitAt(port, offset);
  return unit && unit->in(offset, value);
}

bool Board::portOut(uint16_t port, uint8_t value) {
  if (const auto it = plainPorts_.find(port); it != plainPorts_.end()) {
    it->second = value;
    return true;
  }
  if (port == kRtcIndexPort) {
    rtcIndex_ = value & 0x7F;  // bit 7 masks the NMI on the real part
    return true;
  }
  if (port == kRtcDataPort) {
    rtc_[rtcIndex_] = value;
    return true;
  }
  if (const auto it = superIos_.find(port & ~1u); it != superIos_.end()) return it->second->out(port & 1, value);
  uint16_t offset = 0;
  PortUnit* unit = unitAt(port, offset);
  return unit && unit->out(offset, value);
}

std::optional<uint8_t> Board::probePort(uint16_t port) const {
  // Only plain ports are probed, so a probe never reaches a Super-I/O or unit register that has
  // side effects.
  if (const auto it = plainPorts_.find(port); it != plainPorts_.end()) return it->second;
  return std::nullopt;
}

SimChip* Board::smbusChip(uint8_t address8) {
  for (auto& [name, chip] : chips_) {
    const auto address = chip->smbusAddress();
    // Bit 0 (read/write) is ignored, so 0x5A and 0x5B reach the same chip. The first chip in name
    // order with that address decides, and a chip that is silent or gated off yields null.
    if (address && (*address & 0xFE) == (address8 & 0xFE)) return chip->answering() && chip->gateOpen() ? chip.get() : nullptr;
  }
  return nullptr;
}

bool Board::execute(uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out) {
  // serve has already checked the input and output sizes against the code's shape, so these fixed
  // offsets are in range. A code without a case returns false.
  switch (static_cast<ControlCode>(code)) {
    case ControlCode::SmbusReadByte: {
      SimChip* target = smbusChip(in[layout::smbus::kSlave]);
      if (!target) return false;
      out[layout::reply::kData] = target->read(in[layout::smbus::kCommand]);
      return true;
    }
    case ControlCode::SmbusWriteByte:
    case ControlCode::SmbusWriteByteAlt: {
      SimChip* target = smbusChip(in[layout::smbus::kSlave]);
      if (!target) return false;
      target->write(in[layout::smbus::kCommand], in[layout::smbus::kValue]);
      return true;
    }
    case ControlCode::QueryBoardNumber:
      if (!boardNumber_) return false;
      layout::putU32(out, layout::reply::kData, *boardNumber_);
      return true;
    case ControlCode::IndexedRead: {
      const auto port = static_cast<uint16_t>(layout::getU32(in, layout::indexed::kPort));
      // Writes the index to the port, then reads the data byte at port + 1. If the index write
      // fails, the read never happens.
      return portOut(port, in[layout::indexed::kIndex]) &&
             portIn(static_cast<uint16_t>(port + 1), out[layout::reply::kData]);
    }
    case ControlCode::IndexedWrite: {
      const auto port = static_cast<uint16_t>(layout::getU32(in, layout::indexed::kPort));
      return portOut(port, in[layout::indexed::kIndex]) &&
             portOut(static_cast<uint16_t>(port + 1), in[layout::indexed::kValue]);
    }
    case ControlCode::PortRead:
      return portIn(static_cast<uint16_t>(layout::getU32(in, layout::port::kPort)), out[layout::reply::kData]);
    case ControlCode::PortWrite:
      return portOut(static_cast<uint16_t>(layout::getU32(in, layout::port::kPort)), in[layout::port::kValue]);
    case ControlCode::ConfigReadDword: {
      const auto value = pciDword(in[layout::pci::kBus], in[layout::pci::kDevice], in[layout::pci::kFunction],
                                  in[layout::pci::kRegister]);
      if (!value) return false;
      layout::putU32(out, layout::reply::kData, *value);
      return true;
    }
  }
  return false;
}

SimBmc* Board::addBmc() {
  // Repeated calls return the same BMC.
  if (!bmc_) bmc_ = std::make_unique<SimBmc>();
  return bmc_.get();
}

ServedReply Board::serve(uint32_t code, std::span<const uint8_t> input, uint16_t outputCapacity) {
  ServedReply reply;
  if (code == ipmi::device::kProbeCode || code == ipmi::device::kRequestCode) {
    // Without a BMC both fail, as on a machine without the device.
    if (bmc_ && code == ipmi::device::kProbeCode) {
      reply.ok = true;
    } else if (bmc_) {
      // The BMC's answer is capped at the smaller of the caller's capacity and the 256-byte output
      // array.
      const auto bytes = bmc_->serve(input, std::min<size_t>(outputCapacity, reply.output.size()));
      // The reply counts as ok only if it reaches the completion-code byte; a shorter or empty
      // answer fails.
      reply.ok = bytes.size() > ipmi::device::response::kCompletionCode;
      std::copy(bytes.begin(), bytes.end(), reply.output.begin());
      reply.length = static_cast<uint16_t>(bytes.size());
    }
    log_.add(code, input, reply.ok, std::span(reply.output).first(reply.length));
    return reply;
  }
  const auto shape = hw::requestShape(static_cast<ControlCode>(code));
  // An input size of zero marks a code without a shape, so that code is never executed. The input
  // must match its size exactly, while the output capacity need only be large enough.
  const bool wellFormed = shape.inputSize != 0 && input.size() == shape.inputSize && outputCapacity >= shape.outputSize;
  if (wellFormed) {
    reply.ok = execute(code, input, std::span(reply.output).first(shape.outputSize));
    if (reply.ok) reply.length = shape.outputSize;
  }
  // Always logs the first four output bytes, whatever the reply length.
  log_.add(code, input, reply.ok, std::span(reply.output).first(4));
  return reply;
}

}  // namespace osm::boardsim
