// GetSensorValueByNum through libosmextension.so over TLS on loopback against
// a real engine on the simulated board, next to a plain gRPC unary call of the
// same size (same messages, TLS, no caller check, a constant answer) served
// in this process. Calls per second with 1, 64 and 1234 callers.
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "engine_harness.h"
#include "plain_echo_service.h"
#include "osmextension.h"
#include "tls_identity.h"
#include "wire_identity.h"

namespace {

using osm::client::testing::EngineHarness;

using osm::bench::PlainService;

// Shared by every benchmark and thread: the engine harness, the plain service served in this
// process with its stub, and the forked copy of that server with its pid and stub.
struct Peers {
  std::unique_ptr<EngineHarness> engine;
  pid_t separateServer = -1;
  std::unique_ptr<osm::bench::PlainEcho::Stub> separateStub;
  PlainService plainService;
  std::unique_ptr<grpc::Server> plainServer;
  std::unique_ptr<osm::bench::PlainEcho::Stub> plainStub;
};

// call_once builds everything exactly once, however many benchmark threads arrive first; every
// later call returns the same object.
Peers& peers() {
  static Peers p;
  static std::once_flag once;
  std::call_once(once, [] {
    p.engine = std::make_unique<EngineHarness>();
    p.engine->start();
    // A logon result other than 1 (administrator) aborts the run; the loop after it waits until
    // the engine reports its 12 sensors.
    if (SetServer("admin", ".", "secret", p.engine->server().c_str()) != 1) std::abort();
    while (GetSdrEntryCount() != 12) std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::string error;
    // One self-signed identity serves both plain servers; clients trust exactly that certificate
    // and check the name it carries through the target name override.
    const auto identity = osm::engine::makeSelfSignedIdentity(osm::rpc::kCertificateName, error);
    grpc::SslServerCredentialsOptions tls;
    tls.pem_key_cert_pairs.push_back({identity->privateKeyPem, identity->certificatePem});
    grpc::ServerBuilder builder;
    int port = 0;
    // Port 0 lets the system choose a free port, which is written into `port` once BuildAndStart
    // runs.
    builder.AddListeningPort("127.0.0.1:0", grpc::SslServerCredentials(tls), &port);
    builder.RegisterService(&p.plainService);
    p.plainServer = builder.BuildAndStart();
    grpc::SslCredentialsOptions client;
    client.pem_root_certs = identity->certificatePem;
    grpc::ChannelArguments arguments;
    arguments.SetSslTargetNameOverride(osm::rpc::kCertificateName);
    p.plainStub = osm::bench::PlainEcho::NewStub(
        grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port), grpc::SslCredentials(client), arguments));

    // The same server in a process of its own, as the engine is.
    const auto dir = p.engine->configHome();
    // The forked server reads its key and certificate from files, so both are written first; each
    // temporary stream flushes and closes before the fork.
    std::ofstream(dir / "plain.crt") << identity->certificatePem;
    std::ofstream(dir / "plain.key") << identity->privateKeyPem;
    const uint16_t separatePort = osm::client::testing::freeLoopbackPort();
    const std::string portText = std::to_string(separatePort);
    const std::string certificate = (dir / "plain.crt").string(), key = (dir / "plain.key").string();
    // The child replaces itself with the separate echo server; exit code 127 marks a failed exec.
    p.separateServer = ::fork();
    if (p.separateServer == 0) {
      ::execl(OSM_PLAIN_ECHO_SERVER, OSM_PLAIN_ECHO_SERVER, portText.c_str(), certificate.c_str(), key.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // That server answers until killed, so at exit it gets SIGTERM and is then reaped.
    std::atexit([] { ::kill(peers().separateServer, SIGTERM); ::waitpid(peers().separateServer, nullptr, 0); });
    p.separateStub = osm::bench::PlainEcho::NewStub(
        grpc::CreateCustomChannel("127.0.0.1:" + portText, grpc::SslCredentials(client), arguments));
    // wait_for_ready holds this first call until the child listens, for up to 10 seconds; a
    // failure aborts, so no benchmark measures a missing server.
    grpc::ClientContext ready;
    ready.set_wait_for_ready(true);
    ready.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    osm::bench::PlainValue reply;
    if (!p.separateStub->Value(&ready, osm::bench::PlainIndex{}, &reply).ok()) std::abort();
  });
  return p;
}

// Counts one item per call; the first result other than 1 ends this thread's loop with an error.
void callGetSensorValueByNum(benchmark::State& state) {
  double value = 0;
  for (auto _ : state) {
    if (GetSensorValueByNum(1, &value) != 1) {
      state.SkipWithError("call failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// peers() runs before the timed loop, so setup cost stays out of the measurement.
void BM_ExtensionGetSensorValueByNum(benchmark::State& state) {
  peers();
  callGetSensorValueByNum(state);
}

// A procedure that takes no engine lock: the cost of the call path alone.
void BM_ExtensionGetBoardModel(benchmark::State& state) {
  peers();
  int model = 0;
  for (auto _ : state) {
    if (GetBoardModel(&model) != 1) {
      state.SkipWithError("call failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// A fresh ClientContext for each call, because gRPC uses one context per RPC.
void callPlainService(benchmark::State& state, osm::bench::PlainEcho::Stub& stub) {
  osm::bench::PlainIndex request;
  request.set_index(1);
  for (auto _ : state) {
    grpc::ClientContext context;
    osm::bench::PlainValue reply;
    if (!stub.Value(&context, request, &reply).ok()) {
      state.SkipWithError("call failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PlainGrpcUnary(benchmark::State& state) { callPlainService(state, *peers().plainStub); }

// Each Threads(n) registers a separate run with n threads calling at once; UseRealTime reports
// rates by wall-clock time across them.
BENCHMARK(BM_ExtensionGetSensorValueByNum)->UseRealTime()->Threads(1)->Threads(64)->Threads(1234);
void BM_PlainGrpcUnarySeparateProcess(benchmark::State& state) { callPlainService(state, *peers().separateStub); }

BENCHMARK(BM_ExtensionGetBoardModel)->UseRealTime();

// The same call from a local caller with its own logon: the local socket,
// no TLS, no password check. Runs last: it rebinds the library.
void BM_ExtensionLocalSocketGetSensorValueByNum(benchmark::State& state) {
  peers();
  // Only thread 0 rebinds: SetServer with no user name switches the library to the local socket
  // for every later call, which is why this benchmark is registered last.
  if (state.thread_index() == 0 && SetServer(nullptr, nullptr, nullptr, nullptr) != 1) state.SkipWithError("no binding");
  callGetSensorValueByNum(state);
}
BENCHMARK(BM_PlainGrpcUnary)->UseRealTime()->Threads(1)->Threads(64)->Threads(1234);
BENCHMARK(BM_PlainGrpcUnarySeparateProcess)->UseRealTime()->Threads(1)->Threads(64)->Threads(1234);
BENCHMARK(BM_ExtensionLocalSocketGetSensorValueByNum)->UseRealTime();

}  // namespace
