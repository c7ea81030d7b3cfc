// A device backed by the fake bus, shared by the driver tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "fake_bus.h"
#include "smb_device.h"

namespace osm::hw::testing {

struct ChipTest : ::testing::Test {
  SmbDevice device;
  FakeBus bus;
  std::vector<std::chrono::milliseconds> pauses;

  void SetUp() override { bus.attach(device); }
  auto recordPause() {
    return [this](std::chrono::milliseconds d) { pauses.push_back(d); };
  }
  // Answers reads of register `reg` at `slave` from successive samples.
  void smbSamples(uint8_t slave, uint8_t reg, std::vector<uint8_t> samples) {
    bus.reader = [slave, reg, samples, next = size_t{0}](const Op& op) mutable -> std::optional<uint8_t> {
      if (op.kind == OpKind::SmbRead && op.target == slave && op.index == reg && next < samples.size()) {
        return samples[next++];
      }
      return std::nullopt;
    };
  }
};

}  // namespace osm::hw::testing
