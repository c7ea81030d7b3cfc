// A test fixture running the engine in BMC mode on a given transport, with the
// fake hardware and action libraries (mail flagged on CPU1 Temp) and a fresh
// data folder; helpers read its alert log and a sensor's state.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine.h"
#include "fake_hardware.h"
#include "ipmi/transport.h"

namespace osm::engine::testing {

// A GetListData count as it travels: four bytes, little-endian.
inline std::string le32(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                     static_cast<char>(v >> 24)};
}

class EngineOnBmc : public ::testing::Test {
 protected:
  void startEngine(std::shared_ptr<ipmi::Transport> transport, LibraryLoader& loader) {
    std::filesystem::create_directories(dir_);
    installFake(&fake_);
    fake_.flags = {{0x01, {0, 1, 0, 0}}};  // mail on CPU1 Temp
    engine_ = std::make_unique<Engine>(EngineEnvironment{.dataDir = dir_.string(),
                                                         .loader = loader,
                                                         .clock = clock_,
                                                         .log = log_,
                                                         .bmcTransport = std::move(transport),
                                                         .hostLookup = [] { return HostIdentity{"srv", {}}; }});
    engine_->startup();
  }
  // Fixtures call this first in their destructors: the engine must stop while
  // their transport's peer and their loader still exist.
  void stopEngine() {
    if (engine_) engine_->shutdown();
    engine_.reset();
  }
  ~EngineOnBmc() override {
    stopEngine();
    installFake(nullptr);
    std::filesystem::remove_all(dir_);
  }

  std::string alertLog() const {
    std::ifstream in(dir_ / kAlertLogFileName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  SensorState stateOf(uint8_t number) const {
    for (const SensorState& s : engine_->sensorStates())
      if (s.sensorNumber == number) return s;
    return {};
  }

  const std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("osm-engine-on-bmc-" + std::to_string(::getpid()));
  FakeHardware fake_;
  FixedClock clock_;
  CapturingLog log_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace osm::engine::testing
