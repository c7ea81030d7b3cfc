// One device primitive through SmbDevice to the simulator and back: the cost
// every register access of the engine's poll pays on a simulated board.
#include <benchmark/benchmark.h>

#include "boardsim_process.h"
#include "smb_device.h"

namespace {

using osm::boardsim::testing::BoardSimProcess;

constexpr const char* kBoard = R"(
superio 0x2E W83627HF
ldn 0x2E 0x0B base=0x290 active=1
chip hwm W83627HF smbus=0x58 lpc=sio:0x2E
sensor temp hwm temp1 40
sensor fan hwm fan1 4500
)";

// One request kind, sent again and again to a simulator of the board above.
template <typename Request>
void roundTrips(benchmark::State& state, Request request) {
  auto sim = BoardSimProcess::fromText(kBoard);
  osm::hw::SmbDevice device;
  if (!device.Open(sim.deviceSetting())) state.SkipWithError("cannot open the simulator");
  uint8_t value = 0;
  for (auto _ : state) {
    if (!request(device, value)) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(value);
  }
}

void SmbusReadByteRoundTrip(benchmark::State& state) {
  roundTrips(state, [](osm::hw::SmbDevice& device, uint8_t& value) { return device.SmbusReadByte(0x58, 0x28, value); });
}
BENCHMARK(SmbusReadByteRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true);

void IndexedReadRoundTrip(benchmark::State& state) {
  roundTrips(state, [](osm::hw::SmbDevice& device, uint8_t& value) { return device.IndexedRead(0x295, 0x27, value); });
}
BENCHMARK(IndexedReadRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
