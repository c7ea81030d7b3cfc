// osmdataengine: the monitoring daemon, run in the foreground by systemd
// (Type=notify) or by hand. SIGTERM and SIGINT ask it to stop.
#include <signal.h>
#include <systemd/sd-daemon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "engine.h"
#include "engine_defaults.h"
#include "engine_options.h"
#include "engine_service.h"
#include "ipmi/transport.h"
#include "metrics_server.h"
#include "rpc_server.h"

namespace {

using namespace osm::engine;

// While stopping, progress is logged and the timeout renewed at this interval. Each extension is
// 20 seconds, so each report arrives before the previous extension runs out.
constexpr auto kStopReportInterval = std::chrono::seconds(15);
// Asked for at every report while stopping: a little more than the interval.
constexpr const char* kStopExtension = "EXTEND_TIMEOUT_USEC=20000000";

// The text is built from the same constants the options code uses, so the defaults it shows match
// the real ones.
std::string usage() {
  const std::string dataDir = kDefaultDataDir;
  const std::string config = kDefaultConfigPath;
  const std::string runDir = osm::kDefaultRunDir;
  return "usage: osmdataengine [--data-dir DIR] [--config FILE] [--listen HOST:PORT] [--run-dir DIR]\n"
         "                     [--metrics HOST:PORT]\n"
         "  --data-dir DIR  board configuration, settings and alert log (else $OSM_DATA_DIR, else " +
         dataDir + ")\n"
         "  --config FILE   platform settings (default " + config + "; may be missing)\n"
         "  --listen ADDR   remote calls over TLS (else $OSM_LISTEN, else " + defaultListenAddress() +
         "; empty: none)\n"
         "  --run-dir DIR   the local socket's directory (else $OSM_RUN_DIR, else " + runDir + "; empty: none)\n"
         "  --metrics ADDR  Prometheus metrics at http://ADDR/metrics (else $OSM_METRICS; default none)\n";
}

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

// The library reads its device backend from the environment.
void exportSetting(const char* name, const std::optional<std::string>& value) {
  // An unset option leaves any inherited variable as it is; a set one overwrites it.
  if (value) ::setenv(name, value->c_str(), 1);
}

// Temporary files of rewrites that a kill or a crash interrupted: the files
// themselves are whole (the rename never happened), the leftovers only waste space.
void removeInterruptedRewrites(const EngineOptions& options, EngineLog& log) {
  namespace fs = std::filesystem;
  // Temporaries are counted across the data directory and the directories holding the certificate
  // and the key.
  std::size_t removed = osm::removeLeftoverTemporaries(options.dataDir, {"osmde.cfg", "mbconfig.txt", "mbconf"});
  for (const std::string& file : {options.tlsCertificate, options.tlsKey}) {
    const fs::path path(file);
    // A path ending in a separator names no file and is skipped. A bare file name is looked for in
    // the current directory.
    if (!path.has_filename()) continue;
    const std::string name = path.filename().string();
    removed += osm::removeLeftoverTemporaries(path.has_parent_path() ? path.parent_path().string() : ".", {name});
  }
  if (removed > 0) log.info("removed " + std::to_string(removed) + " temporary files of interrupted rewrites");
}

int run(const EngineOptions& options, EngineLog& log) {
  // Option problems are only warnings: the daemon still runs with whatever resolved.
  for (const std::string& problem : options.problems) log.warning(problem);
  removeInterruptedRewrites(options, log);
  // The resolved values, including those taken from the configuration file, are exported before
  // the transport and the engine are made.
  exportSetting("OSM_SMB_DEVICE", options.smbDevice);
  exportSetting("OSM_IPMI", options.ipmi);
  // The update library opens its own BMC session with the same account.
  if (!options.ipmiUser.empty()) ::setenv("OSM_IPMI_USER", options.ipmiUser.c_str(), 1);
  if (!options.ipmiPassword.empty()) ::setenv("OSM_IPMI_PASSWORD", options.ipmiPassword.c_str(), 1);
  const std::shared_ptr<osm::ipmi::Transport> bmc =
      osm::ipmi::openTransport(options.ipmi.value_or(""), osm::ipmi::LanCredentials{options.ipmiUser, options.ipmiPassword});

  // Every thread inherits the blocked stop signals; only sigwait below takes them.
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  DynamicLibraryLoader loader;
  SystemWallClock clock;
  Engine engine(EngineEnvironment{.dataDir = options.dataDir,
                                  .loader = loader,
                                  .clock = clock,
                                  .log = log,
                                  .bmcTransport = bmc,
                                  .fanControlWaits = options.fanControlWaits});
  EngineService service(engine);
  RpcServer rpc(engine, log,
                RpcServerOptions{.listenAddress = options.listen,
                                 .runDir = options.runDir,
                                 .administratorsGroup = options.adminGroup,
                                 .tlsCertificate = options.tlsCertificate,
                                 .tlsKey = options.tlsKey});
  // The metrics server gets its data through a callback that takes an engine snapshot.
  osm::engine::metrics::MetricsServer metrics([&engine] { return engine.snapshot(); });
  // Runs on the worker thread after engine start-up. If metrics cannot start, an error is logged
  // and the daemon carries on without them.
  const auto startServers = [&] {
    rpc.start();
    if (options.metricsListen.empty()) return;
    std::string error;
    if (metrics.start(options.metricsListen, error)) {
      // Logs the host up to the last colon, followed by the port that metrics.port() reports.
      log.info("metrics at http://" + options.metricsListen.substr(0, options.metricsListen.rfind(':')) + ":" +
               std::to_string(metrics.port()) + "/metrics");
    } else {
      log.error(error + ": no metrics");
    }
  };
  // Metrics stop before the RPC server, and both stop before the monitor ends.
  service.setHooks(startServers, [&] {
    metrics.stop();
    rpc.stop();
  });
  if (!service.start()) {
    log.error("cannot create the worker thread");
    return EXIT_FAILURE;
  }
  // READY is sent once the worker thread exists. Engine start-up runs on that thread and may still
  // be going on.
  sd_notify(0, "READY=1");
  log.info("running, data directory " + options.dataDir);

  int received = 0;
  // Waits until SIGTERM or SIGINT arrives. Only these two are in the set, so anything other than
  // SIGINT is logged as SIGTERM.
  sigwait(&signals, &received);
  log.info(std::string("stop requested (") + (received == SIGINT ? "SIGINT" : "SIGTERM") + ")");
  sd_notify(0, "STOPPING=1");
  service.requestStop();
  // Loops until the worker reports that the engine has shut down, renewing the stop timeout at
  // each pass, so a slow but progressing shutdown is not cut short.
  for (;;) {
    sd_notify(0, kStopExtension);
    if (service.waitForEnd(kStopReportInterval)) break;
    log.info("still stopping");
  }
  return EXIT_SUCCESS;
}

}  // namespace

// Exits with 2 for a bad command line and with success for help; otherwise it returns run's
// result. An exception escaping either stage is logged as fatal and gives failure.
int main(int argc, char** argv) {
  StderrLog log;
  try {
    std::string error;
    const auto options = resolveEngineOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
      std::fputs((error + "\n" + usage()).c_str(), stderr);
      return 2;
    }
    if (options->showHelp) {
      std::fputs(usage().c_str(), stdout);
      return EXIT_SUCCESS;
    }
    return run(*options, log);
  } catch (const std::exception& e) {
    log.error(std::string("fatal: ") + e.what());
    return EXIT_FAILURE;
  }
}
