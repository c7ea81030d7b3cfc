// A fake device for tests: records every request and answers from a handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "device_backend.h"

namespace osm::hw::testing {

// One logged call: the code, a copy of the input bytes, and only the size of the output buffer.
struct RecordedRequest {
  uint32_t code;
  std::vector<uint8_t> input;
  size_t outputSize;
};

class RecordingBackend final : public DeviceBackend {
 public:
  using Handler = std::function<bool(uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out)>;

  // The log is shared so a test can still read it after SmbDevice owns the backend.
  RecordingBackend(std::shared_ptr<std::vector<RecordedRequest>> log, Handler handler)
      : log_(std::move(log)), handler_(std::move(handler)) {}

  bool control(uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out) override {
    log_->push_back({code, {in.begin(), in.end()}, out.size()});
    // With no handler, every request succeeds and the output is left as given.
    return handler_ ? handler_(code, in, out) : true;
  }

 private:
  std::shared_ptr<std::vector<RecordedRequest>> log_;
  Handler handler_;
};

}  // namespace osm::hw::testing
