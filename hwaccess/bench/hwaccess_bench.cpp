// Loading a 64-sensor configuration file, and synthesizing and fetching all 64
// sensor records.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "monitored_board.h"
#include "sensor_sdr.h"

namespace {

namespace fs = std::filesystem;
using osm::hw::MonitoredBoard;

// 64 sensors on chip HWM1; every eighth one (i % 8 == 7) is a fan reading in RPM and the rest are
// voltages, with registers 20h to 27h repeating.
std::string sixtyFourSensorConfiguration() {
  std::string text =
      "<KSM>\n<MB>\n<MODEL>BRD15\n<SB>ICH5R\n<HWM>\n<ID>HWM1\n<MODEL>W83627HF\n<SLVADD>88\n<DIODE>96\n<CLK>0\n"
      "<BOARD>9015\n</HWM>\n<WD>W83627HF\n<SENSORS>\n<NUMBER>\n64\n</NUMBER>\n";
  for (int i = 0; i < 64; ++i) {
    const bool fan = i % 8 == 7;
    text += "<SENSOR>\nSensor " + std::to_string(i + 1) + "\nHWM1\n0\n&H2" + std::to_string(i % 8) + "\n";
    text += fan ? "RPM\n&H5A\n15300\n1800\n1\n0\n0\n0\n" : "V\n3.630\n2.970\n16\n0\n13\n0\n";
    text += "1\n1\n0\n0\n100\n200\n40\n20\n</SENSOR>\n";
  }
  return text + "</SENSORS>\n</KSM>\n";
}

// A library with no device (no retry pause), as the engine's library would be
// before the device answers: loading is all that is measured.
MonitoredBoard::Options offlineOptions() {
  MonitoredBoard::Options options;
  options.openDevice = [](osm::hw::SmbDevice&) { return false; };
  options.openRetryDelay = std::chrono::milliseconds(0);
  return options;
}

class ConfigFile {
 public:
  ConfigFile() {
    // mkdtemp fills in the X's to give a new directory, which the destructor removes together with
    // the file.
    char pattern[] = "/tmp/osm-hwbench-XXXXXX";
    dir_ = fs::path(::mkdtemp(pattern));
    path_ = (dir_ / "mbconfig.txt").string();
    std::ofstream(path_) << sixtyFourSensorConfiguration();
  }
  ~ConfigFile() { fs::remove_all(dir_); }
  const std::string& path() const { return path_; }

 private:
  fs::path dir_;
  std::string path_;
};

void BM_LoadSixtyFourSensorConfiguration(benchmark::State& state) {
  ConfigFile file;
  MonitoredBoard library(offlineOptions());
  for (auto _ : state) {
    // Each pass loads the same file again into the same library.
    library.init(file.path().c_str());
    benchmark::DoNotOptimize(library.sdrEntryCount());
  }
  // Checked after the timing so that a failed load shows up as an error rather than as a fast
  // result.
  if (library.sdrEntryCount() != 64) state.SkipWithError("configuration did not load 64 sensors");
}
BENCHMARK(BM_LoadSixtyFourSensorConfiguration);

void BM_SynthesizeAndFetchSixtyFourRecords(benchmark::State& state) {
  ConfigFile file;
  MonitoredBoard library(offlineOptions());
  // Loaded once outside the loop, so only synthesizing and fetching are timed.
  library.init(file.path().c_str());
  auto& records = const_cast<osm::hw::SensorTable*>(library.sensors())->records();
  std::array<uint8_t, 64> buffer{};
  for (auto _ : state) {
    for (auto& sensor : records) osm::hw::synthesizeRecord(sensor);
    // Entries are numbered from 1 to the count, each one read into the 64-byte buffer.
    for (int index = 1; index <= library.sdrEntryCount(); ++index) {
      benchmark::DoNotOptimize(library.sdrEntry(index, buffer));
    }
  }
}
BENCHMARK(BM_SynthesizeAndFetchSixtyFourRecords);

}  // namespace
