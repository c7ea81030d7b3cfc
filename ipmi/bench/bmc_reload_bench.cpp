// A reload of the repository plus one poll of every sensor of the sample BMC
// board through lan: against OpenIPMI's ipmi_sim, next to FreeIPMI's
// ipmi-sensors reading the same simulator without and with its SDR cache, in
// the same run. Each of our iterations opens a fresh session, as each run of
// the tool does. Ratios: scripts in this folder (run-bmc-reload-comparison).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ipmi/bmc_readers.h"
#include "ipmi/sdr_record.h"
#include "ipmi_sim_process.h"

namespace osm::ipmi {
namespace {

namespace fs = std::filesystem;

testing::IpmiSimProcess& simulator() {
  static testing::IpmiSimProcess sim;
  return sim;
}

fs::path cacheDir() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("osm-bench-sdr-cache-" + std::to_string(::getpid()));
    fs::create_directories(d);
    fs::permissions(d, fs::perms::owner_all);
    return d;
  }();
  return dir;
}

std::string ipmiSensors(const std::string& extra) {
  return "ipmi-sensors -h 127.0.0.1:" + std::to_string(simulator().lanPort()) +
         " -u osm -p osmpass -l ADMIN -I 3 -W opensesspriv --driver-type=LAN_2_0 --quiet-cache"
         " --sdr-cache-directory=" + cacheDir().string() + " " + extra + " >/dev/null 2>&1";
}

void BM_ReloadAndPollThroughLan(benchmark::State& state) {
  uint64_t requests = 0;
  size_t sensors = 0;
  for (auto _ : state) {
    auto transport = openTransport(simulator().transportSetting(), simulator().credentials());
    BmcRequester bmc(*transport, nullptr);
    std::vector<uint8_t> numbers;
    const int reload = readSdrRepository(bmc, [&](std::vector<uint8_t> record) {
      if (sdr::isSensorRecord(record)) numbers.push_back(sdr::sensorNumber(record));
    });
    if (reload != 0) state.SkipWithError("the reload failed");
    for (uint8_t number : numbers) benchmark::DoNotOptimize(readSensor(bmc, number));
    requests = bmc.requestsSent();
    sensors = numbers.size();
  }
  state.counters["requests"] = static_cast<double>(requests);
  state.counters["sensors"] = static_cast<double>(sensors);
}
BENCHMARK(BM_ReloadAndPollThroughLan)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Without a cache the tool reads the whole repository before the readings (and
// writes its cache, which is removed again outside the timing).
void BM_IpmiSensorsWithoutCache(benchmark::State& state) {
  const std::string command = ipmiSensors("");
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& entry : fs::directory_iterator(cacheDir())) fs::remove_all(entry.path());
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("ipmi-sensors failed");
  }
}
BENCHMARK(BM_IpmiSensorsWithoutCache)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_IpmiSensorsWithCache(benchmark::State& state) {
  const std::string command = ipmiSensors("");
  if (std::system(command.c_str()) != 0) state.SkipWithError("ipmi-sensors failed");  // fills the cache
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ipmi-sensors failed");
}
BENCHMARK(BM_IpmiSensorsWithCache)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace osm::ipmi
