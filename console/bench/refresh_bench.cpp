// One refresh of every BRD15 sensor as the reading worker does it (the
// automatic-fan query and twelve readings, without the pauses between them)
// over the local socket and over TLS, against a real engine on the simulated
// board; and the window thread's share of a cycle: taking the published texts
// over and rewriting the shown grid and gauge, and a tab change with
// monitoring off, when the window thread itself reads the tab's sensors.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "console_session.h"
#include "engine_client.h"
#include "engine_harness.h"
#include "main_window.h"
#include "reading_views.h"
#include "testing/wait_until.h"
#include "timed_message.h"

namespace {

using osm::client::testing::EngineHarness;
using namespace osm::console;

EngineHarness& harness() {
  static const std::unique_ptr<EngineHarness> engine = [] {
    auto h = std::make_unique<EngineHarness>();
    h->start();
    return h;
  }();
  return *engine;
}

QApplication& application() {
  static int argc = 1;
  static char name[] = "osm_console_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setMessageHook([](const QString&, int) {});
    return new QApplication(argc, argv);
  }();
  return *app;
}

void logOn(LibraryEngineClient& engine, bool tls) {
  harness();  // the engine, and the local socket path it serves on
  const int result = tls ? engine.setServer("admin", ".", "secret", harness().server()) : engine.setServer({}, {}, {}, "localhost");
  if (result != 1) std::abort();
  // The engine reads its records once it serves: wait for all twelve.
  if (!osm::testing::waitUntil([&engine] { return engine.getSdrEntryCount() == 12; })) std::abort();
}

void BM_SensorCycle(benchmark::State& state) {
  LibraryEngineClient engine;
  logOn(engine, state.range(0) == 1);
  const int count = engine.getSdrEntryCount();
  for (auto _ : state) {
    int automatic = 0;
    engine.getAutoPwm(automatic);
    for (int index = 1; index <= count; ++index) {
      double value = 0;
      benchmark::DoNotOptimize(engine.getSensorValue(index, value));
    }
  }
  state.SetLabel(state.range(0) == 1 ? "TLS" : "local socket");
  state.counters["sensors"] = count;
}
BENCHMARK(BM_SensorCycle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A main window logged on over the local socket, showing the readings.
MainWindow& window(ConsoleSession& session) {
  session.state().serverAddress = "localhost";
  session.state().boardModelId = "BRD15";
  session.state().loggedOn = true;
  session.enterMainWindow();
  session.mainWindow()->navigate(MainWindow::kMenuMonitor);
  session.mainWindow()->readingViews().showTab(1);
  return *session.mainWindow();
}

void BM_WindowTakesOverACycle(benchmark::State& state) {
  application();
  LibraryEngineClient engine;
  logOn(engine, false);
  ConsoleSession session(engine);
  MainWindow& w = window(session);
  for (int slot = 0; slot < w.sensorTable().count; ++slot) w.sensorTable()[slot].publishedText = "12.3456";
  for (auto _ : state) w.updateValueData();
}
BENCHMARK(BM_WindowTakesOverACycle)->Unit(benchmark::kMicrosecond);

void BM_WindowTabChangeReadsItsSensors(benchmark::State& state) {
  application();
  LibraryEngineClient engine;
  logOn(engine, false);
  ConsoleSession session(engine);
  MainWindow& w = window(session);
  for (auto _ : state) w.readingViews().showTab(1);  // six voltages, one engine call each
}
BENCHMARK(BM_WindowTabChangeReadsItsSensors)->Unit(benchmark::kMicrosecond);

}  // namespace
