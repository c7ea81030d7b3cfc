// GetSensorValueByNum through libosmextension.so over TLS on loopback against
// a real engine on the simulated board, next to a plain gRPC unary call of the
// same size (same messages, TLS, no caller check, a constant answer) served
// in this process. Calls per second with 1, 64 and 1234 callers.
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>

#include <memory>
#include <mutex>
#include <thread>

#include "engine_harness.h"
#include "plain_echo.grpc.pb.h"
#include "osmextension.h"
#include "tls_identity.h"
#include "wire_identity.h"

namespace {

using osm::client::testing::EngineHarness;

class PlainService final : public osm::bench::PlainEcho::CallbackService {
 public:
  grpc::ServerUnaryReactor* Value(grpc::CallbackServerContext* context, const osm::bench::PlainIndex*,
                                  osm::bench::PlainValue* reply) override {
    reply->set_result(1);
    reply->set_value(45.0);
    auto* reactor = context->DefaultReactor();
    reactor->Finish(grpc::Status::OK);
    return reactor;
  }
};

struct Peers {
  std::unique_ptr<EngineHarness> engine;
  PlainService plainService;
  std::unique_ptr<grpc::Server> plainServer;
  std::unique_ptr<osm::bench::PlainEcho::Stub> plainStub;
};

Peers& peers() {
  static Peers p;
  static std::once_flag once;
  std::call_once(once, [] {
    p.engine = std::make_unique<EngineHarness>();
    p.engine->start();
    if (SetServer("admin", ".", "secret", p.engine->server().c_str()) != 1) std::abort();
    while (GetSdrEntryCount() != 12) std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::string error;
    const auto identity = osm::engine::makeSelfSignedIdentity(osm::rpc::kCertificateName, error);
    grpc::SslServerCredentialsOptions tls;
    tls.pem_key_cert_pairs.push_back({identity->privateKeyPem, identity->certificatePem});
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::SslServerCredentials(tls), &port);
    builder.RegisterService(&p.plainService);
    p.plainServer = builder.BuildAndStart();
    grpc::SslCredentialsOptions client;
    client.pem_root_certs = identity->certificatePem;
    grpc::ChannelArguments arguments;
    arguments.SetSslTargetNameOverride(osm::rpc::kCertificateName);
    p.plainStub = osm::bench::PlainEcho::NewStub(
        grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port), grpc::SslCredentials(client), arguments));
  });
  return p;
}

void BM_ExtensionGetSensorValueByNum(benchmark::State& state) {
  peers();
  double value = 0;
  for (auto _ : state) {
    if (GetSensorValueByNum(1, &value) != 1) {
      state.SkipWithError("call failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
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

void BM_PlainGrpcUnary(benchmark::State& state) {
  auto& stub = *peers().plainStub;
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

BENCHMARK(BM_ExtensionGetSensorValueByNum)->UseRealTime()->Threads(1)->Threads(64)->Threads(1234);
BENCHMARK(BM_ExtensionGetBoardModel)->UseRealTime();

// The same call from a local caller with its own logon: the local socket,
// no TLS, no password check. Runs last: it rebinds the library.
void BM_ExtensionLocalSocketGetSensorValueByNum(benchmark::State& state) {
  peers();
  if (state.thread_index() == 0 && SetServer(nullptr, nullptr, nullptr, nullptr) != 1) state.SkipWithError("no binding");
  double value = 0;
  for (auto _ : state) {
    if (GetSensorValueByNum(1, &value) != 1) {
      state.SkipWithError("call failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainGrpcUnary)->UseRealTime()->Threads(1)->Threads(64)->Threads(1234);
BENCHMARK(BM_ExtensionLocalSocketGetSensorValueByNum)->UseRealTime();

}  // namespace
