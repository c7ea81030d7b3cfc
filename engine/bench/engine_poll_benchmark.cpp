// One poll of every BRD15 sensor with its evaluation, through the real hardware
// access library and the board simulator, as the monitor runs it each period.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "boardsim_process.h"
#include "engine.h"

namespace osm::engine {
namespace {

namespace fs = std::filesystem;

// Drops every log line, so writing logs does not weigh on the timed polls.
class QuietLog final : public EngineLog {
 public:
  void write(LogLevel, std::string_view) override {}
};

void BM_PollAllBrd15Sensors(benchmark::State& state) {
  auto sim = boardsim::testing::BoardSimProcess::fromFile(fs::path(OSM_BRD15_DIR) / "board.sim");
  // The process id keeps concurrent runs from sharing one data directory.
  const fs::path dir = fs::temp_directory_path() / ("osm-engine-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(OSM_BRD15_DIR) / "mbconfig.txt", dir / "mbconfig.txt", fs::copy_options::overwrite_existing);
  // Both configuration files and the environment settings below are in place before the Engine is
  // built and started, which is the only point where it reads them here.
  fs::copy_file(OSM_MBCONF_FILE, dir / "mbconf", fs::copy_options::overwrite_existing);
  ::setenv("OSM_SMB_DEVICE", sim.deviceSetting().c_str(), 1);
  ::setenv("OSM_ACTIONS_RECORD", (dir / "actions.log").c_str(), 1);

  DynamicLibraryLoader loader;
  SystemWallClock clock;
  QuietLog log;
  Engine engine(EngineEnvironment{.dataDir = dir.string(), .loader = loader, .clock = clock, .log = log});
  engine.startup();
  // Either failure marks the run skipped with an error, and the timed loop then does no
  // iterations.
  if (engine.mode() != EngineMode::kHardwareLibrary || engine.reloadNow() != 0) {
    state.SkipWithError("the engine did not reach hardware-library mode on BRD15");
  }
  // One iteration is one full pollNow; DoNotOptimize keeps its result from being discarded.
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.pollNow());
  }
  // Counts the sensor states the engine holds after polling, to show how many sensors one poll
  // covered.
  state.counters["sensors"] = static_cast<double>(engine.sensorStates().size());
  engine.shutdown();
  fs::remove_all(dir);
}
// Five repetitions in milliseconds, reporting only their aggregates.
BENCHMARK(BM_PollAllBrd15Sensors)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace osm::engine
