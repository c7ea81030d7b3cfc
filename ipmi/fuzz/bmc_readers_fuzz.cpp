// The engine's SDR, SEL and FRU readers against a BMC whose answers are the
// fuzz input: each request takes the next answer (a length byte, then that many
// response bytes). Nothing is read outside what came, every record handed on
// is as long as its length byte says, and every walk ends.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ipmi/bmc_readers.h"
#include "ipmi/device_buffer.h"
#include "ipmi/sdr_record.h"

namespace {

using namespace osm::ipmi;

class FuzzedBmc final : public Transport {
 public:
  explicit FuzzedBmc(std::span<const uint8_t> input) : input_(input) {}
  bool probe() override { return true; }
  TransportResult request(std::span<const uint8_t>, std::span<uint8_t> response) override {
    if (at_ >= input_.size()) return {kErrorIo, 0};
    const size_t claimed = input_[at_];
    ++at_;
    const size_t length = std::min(claimed, input_.size() - at_);
    const size_t copied = std::min(length, response.size());
    std::copy_n(input_.begin() + at_, copied, response.begin());
    at_ += length;
    return {0, copied};
  }

 private:
  std::span<const uint8_t> input_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  {
    FuzzedBmc bmc(input);
    BmcRequester requester(bmc, nullptr);
    readSdrRepository(requester, [](std::vector<uint8_t> record) {
      if (record.size() != sdr::totalLength(record)) std::abort();
    });
  }
  {
    FuzzedBmc bmc(input);
    BmcRequester requester(bmc, nullptr);
    SelTimestamps saved;
    readEventLog(requester, saved, [] {}, [](const SelEntryBytes&) {});
  }
  {
    FuzzedBmc bmc(input);
    BmcRequester requester(bmc, nullptr);
    InventoryLists lists;
    readInventory(requester, lists);
    for (const auto* list : {&lists.chassis, &lists.board, &lists.product})
      for (const auto& field : *list)
        if (field.size() > 63 && field.size() != 19) std::abort();
  }
  return 0;
}
