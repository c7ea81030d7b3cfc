// osm-rpc-load: holds many GetSensorValueByNum calls in flight at once through
// libosmextension.so and reports what the engine sustained.
//   osm-rpc-load SERVER USER PASSWORD-FILE CALLERS SECONDS
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "osmextension.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each caller writes only its own entry, so the threads share no lock; latencies are in
// microseconds.
struct CallerFigures {
  std::vector<uint32_t> latenciesUs;
  long failures = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: osm-rpc-load SERVER USER PASSWORD-FILE CALLERS SECONDS\n");
    return 2;
  }
  std::string password;
  // Only the file's first line is taken as the password.
  std::getline(std::ifstream(argv[3]), password);
  const int callers = std::stoi(argv[4]);
  const auto duration = std::chrono::seconds(std::stoi(argv[5]));
  if (const int logon = SetServer(argv[2], ".", password.c_str(), argv[1]); logon != 1) {
    std::fprintf(stderr, "osm-rpc-load: logon answered %d\n", logon);
    return 3;
  }
  const int sensors = GetSdrEntryCount();
  // 5 is the failed-call result, not a count, so it is refused like zero sensors.
  if (sensors < 1 || sensors == 5) {
    std::fprintf(stderr, "osm-rpc-load: the engine has no sensors yet\n");
    return 4;
  }

  std::atomic<int> inFlight{0}, mostInFlight{0}, ready{0};
  std::atomic<bool> go{false}, stop{false};
  std::vector<CallerFigures> figures(static_cast<std::size_t>(callers));
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(callers));
  for (int c = 0; c < callers; ++c) {
    threads.emplace_back([&, c] {
      CallerFigures& mine = figures[static_cast<std::size_t>(c)];
      // Callers count themselves ready and spin until `go`, so they all start together once the
      // main thread has seen every one.
      ++ready;
      while (!go) std::this_thread::yield();
      // The starting index 1 + c % sensors spreads callers over the sensors: with 12 sensors
      // caller 13 starts at 2, and after index 12 it wraps back to 1.
      for (int index = 1 + c % sensors; !stop; index = index % sensors + 1) {
        const int now = ++inFlight;
        int most = mostInFlight.load();
        // Raises the recorded peak to `now` unless another thread stored a higher one; on failure
        // compare_exchange_weak reloads `most` and the test runs again.
        while (now > most && !mostInFlight.compare_exchange_weak(most, now)) {
        }
        double value = 0;
        const auto start = Clock::now();
        const int result = GetSensorValueByNum(index, &value);
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        --inFlight;
        // Only result 5 (the call failed on its way) counts as a failure; other results are engine
        // answers and are still timed.
        if (result == 5) ++mine.failures;
        mine.latenciesUs.push_back(static_cast<uint32_t>(took));
      }
    });
  }
  while (ready < callers) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // `begin` is taken before `go`, and the end time after the joins, so the rate includes calls
  // still in flight at `stop`.
  const auto begin = Clock::now();
  go = true;
  std::this_thread::sleep_for(duration);
  stop = true;
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();

  std::vector<uint32_t> all;
  long failures = 0;
  for (auto& f : figures) {
    all.insert(all.end(), f.latenciesUs.begin(), f.latenciesUs.end());
    failures += f.failures;
  }
  std::sort(all.begin(), all.end());
  // Nearest rank over the sorted latencies at index p*(n-1): with 101 samples p99 is element 99,
  // and p=1.0 is the maximum.
  const auto percentile = [&](double p) { return all.empty() ? 0u : all[static_cast<std::size_t>(p * (all.size() - 1))]; };
  std::printf("callers              %d\n", callers);
  std::printf("most calls in flight %d\n", mostInFlight.load());
  std::printf("calls                %zu in %.1f s = %.0f calls/s\n", all.size(), seconds, all.size() / seconds);
  std::printf("failed calls         %ld\n", failures);
  std::printf("latency (ms)         median %.2f  p99 %.2f  max %.2f\n", percentile(0.5) / 1000.0,
              percentile(0.99) / 1000.0, percentile(1.0) / 1000.0);
  // Any failed call makes the exit code 1.
  return failures == 0 ? 0 : 1;
}
