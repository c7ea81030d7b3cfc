// The engine's poll in miniature: every BRD15 sensor read once through the
// library's exports and the board simulator. Reports the time per sensor and
// per whole pass, and how many device requests each reading costs (counted in
// the simulator's request log).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "boardsim_process.h"
#include "kvsmdll.h"

namespace {

namespace fs = std::filesystem;
using osm::boardsim::testing::BoardSimProcess;

// One simulator and one initialised library for the whole run.
class Brd15Library {
 public:
  Brd15Library() : sim_(BoardSimProcess::fromFile(fs::path(OSM_BOARDS_SOURCE_DIR) / "BRD15" / "board.sim")) {
    dir_ = fs::temp_directory_path() / ("osm-chips-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    fs::copy_file(fs::path(OSM_BOARDS_SOURCE_DIR) / "BRD15" / "mbconfig.txt", dir_ / "mbconfig.txt",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(OSM_BOARDS_BINARY_DIR) / "mbconf", dir_ / "mbconf", fs::copy_options::overwrite_existing);
    ::setenv("OSM_SMB_DEVICE", sim_.deviceSetting().c_str(), 1);
    ok_ = InitDLL((dir_ / "mbconfig.txt").c_str()) == 1;
    // First readings initialise the chips; keep that out of the measurements.
    for (int number = 1; number <= sensorCount(); ++number) read(number);
  }
  ~Brd15Library() {
    ReleaseDLL();
    fs::remove_all(dir_);
  }

  bool ok() const { return ok_; }
  int sensorCount() const { return GetSdrEntryCount(); }
  static bool read(int number) {
    double value = 0;
    return GetSensorValueByNum(number, &value) == 1;
  }
  // Requests the simulator served for one reading of `number`.
  int requestsFor(int number) {
    sim_.ctlText({"log", "clear"});
    read(number);
    std::istringstream log(sim_.ctlText({"log"}));
    int lines = 0;
    for (std::string line; std::getline(log, line);) lines += line.empty() ? 0 : 1;
    return lines;
  }
  std::string nameOf(int number) const {
    char name[256] = {};
    int length = 0;
    GetSensorNamebyNum(number, name, &length);
    return name;
  }

 private:
  BoardSimProcess sim_;
  fs::path dir_;
  bool ok_ = false;
};

Brd15Library& library() {
  static Brd15Library instance;
  return instance;
}

void BM_Brd15Sensor(benchmark::State& state) {
  Brd15Library& lib = library();
  const int number = static_cast<int>(state.range(0));
  if (!lib.ok() || number > lib.sensorCount()) {
    state.SkipWithError("BRD15 library not initialised");
    return;
  }
  state.SetLabel(lib.nameOf(number));
  state.counters["requests"] = lib.requestsFor(number);
  for (auto _ : state) {
    if (!Brd15Library::read(number)) state.SkipWithError("reading failed");
  }
}
BENCHMARK(BM_Brd15Sensor)->DenseRange(1, 12)->Unit(benchmark::kMicrosecond);

void BM_Brd15WholePass(benchmark::State& state) {
  Brd15Library& lib = library();
  if (!lib.ok()) {
    state.SkipWithError("BRD15 library not initialised");
    return;
  }
  const int count = lib.sensorCount();
  int requests = 0;
  for (int number = 1; number <= count; ++number) requests += lib.requestsFor(number);
  state.counters["sensors"] = count;
  state.counters["requests"] = requests;
  for (auto _ : state) {
    for (int number = 1; number <= count; ++number) Brd15Library::read(number);
  }
}
BENCHMARK(BM_Brd15WholePass)->Unit(benchmark::kMillisecond);

}  // namespace
