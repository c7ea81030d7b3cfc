// How long MailSend3 keeps its caller (whatever the server does), and how long one
// whole delivery to a local server takes. Runs in a network namespace of its own
// with real peers. The library's trace lines go to /dev/null; the report to the
// original standard output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "dns_peer.h"
#include "kvact_library.h"
#include "mail_attempt.h"
#include "network_namespace.h"
#include "smtp_peer.h"

namespace {

using namespace osm;

void BM_MailSend3Return(benchmark::State& state) {
  ::setenv("OSM_MAIL_RETRY_INTERVAL_MS", "600000", 1);
  act::testing::KvactLibrary lib;
  // Nobody listens there: every attempt fails at once and waits for a retry.
  for (auto _ : state) benchmark::DoNotOptimize(lib.MailSend3("ops@alerts.test", "CPU1 Temp 91 C", "127.0.0.9"));
}
BENCHMARK(BM_MailSend3Return)->Iterations(20000)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMicrosecond);

act::MailMessage alertMessage() {
  act::MailMessage message = act::MailMessage::withDefaults();
  message.setRecipients("ops@alerts.test");
  message.addBodyLine("CPU1 Temp 91 C");
  return message;
}

void BM_OneDeliveryToLocalServer(benchmark::State& state) {
  mailpeers::SmtpPeerOptions options;
  options.address = "127.0.0.2";
  mailpeers::SmtpPeer peer(options);
  for (auto _ : state) {
    act::MailMessage message = alertMessage();
    if (!act::deliverToServer(message, "127.0.0.2", std::nullopt, std::nullopt)) state.SkipWithError("not delivered");
  }
}
BENCHMARK(BM_OneDeliveryToLocalServer)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond)->UseRealTime();

void BM_OneDeliveryToDomain(benchmark::State& state) {
  mailpeers::DnsPeer dns({{"alerts.test", "mx.alerts.test", 10}}, {{"mx.alerts.test", "127.0.0.2"}});
  mailpeers::SmtpPeerOptions options;
  options.address = "127.0.0.2";
  mailpeers::SmtpPeer peer(options);
  for (auto _ : state) {
    act::MailMessage message = alertMessage();
    if (!act::deliverToDomain(message, "alerts.test")) state.SkipWithError("not delivered");
  }
}
BENCHMARK(BM_OneDeliveryToDomain)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return mailpeers::runInOwnNetworkNamespace(argc, argv, [](int n, char** args) {
    int report = ::dup(STDOUT_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
    std::ofstream out("/proc/self/fd/" + std::to_string(report));
    benchmark::Initialize(&n, args);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
  });
}
