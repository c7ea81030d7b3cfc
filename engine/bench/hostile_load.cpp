// osm-hostile-load: what a hostile caller does to the engine, for the figures
// of run-hardening-figures (not a test).
//   osm-hostile-load flood SERVER CERT-FILE USER PASSWORD-FILE GUESSERS SECONDS
//     GUESSERS callers send wrong passwords for USER without pause while one
//     caller with the right password, logged on before the flood (its logon
//     remembered), makes sequential calls; prints that caller's latency
//     percentiles and how the guesses were answered.
//   osm-hostile-load bodies SERVER CERT-FILE COUNT MEGABYTES
//     COUNT callers without credentials send one request of MEGABYTES each at
//     once; prints how they were answered.
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "procedure_stub.h"
#include "wire_identity.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace procedure = osm::rpc::procedure;

std::string readText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::shared_ptr<grpc::Channel> channelTo(const std::string& server, const std::string& certificate) {
  grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = certificate;
  grpc::ChannelArguments arguments;
  arguments.SetSslTargetNameOverride(osm::rpc::kCertificateName);
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  arguments.SetInt(GRPC_ARG_ENABLE_RETRIES, 0);
  return grpc::CreateCustomChannel(server, grpc::SslCredentials(tls), arguments);
}

grpc::Status countSensors(osm::rpc::ProcedureStub& stub, const std::string& user, const std::string& password) {
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
  context.AddMetadata(osm::rpc::kUserKey, user);
  context.AddMetadata(osm::rpc::kPasswordKey, password);
  osm::rpc::Result reply;
  return stub.call<procedure::GetSdrEntryCount>(context, osm::rpc::Empty{}, reply);
}

int flood(const std::string& server, const std::string& certificate, const std::string& user,
          const std::string& password, int guessers, int seconds) {
  // The legitimate caller is logged on before the flood starts (as a console
  // that is already running): its logon is remembered and needs no check.
  osm::rpc::ProcedureStub legit(channelTo(server, certificate));
  if (!countSensors(legit, user, password).ok()) {
    std::fprintf(stderr, "osm-hostile-load: the legitimate logon failed\n");
    return 3;
  }
  std::atomic<bool> stop{false};
  std::atomic<long> guesses{0};
  std::mutex codesMutex;
  std::map<int, long> codes;
  std::vector<std::thread> threads;
  for (int g = 0; g < guessers; ++g) {
    threads.emplace_back([&, g] {
      osm::rpc::ProcedureStub stub(channelTo(server, certificate));
      for (long n = 0; !stop; ++n) {
        const grpc::Status status = countSensors(stub, user, "guess-" + std::to_string(g) + "-" + std::to_string(n));
        ++guesses;
        std::lock_guard guard(codesMutex);
        ++codes[status.error_code()];
      }
    });
  }
  std::vector<double> latenciesMs;
  long failures = 0;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    const auto start = Clock::now();
    if (!countSensors(legit, user, password).ok()) ++failures;
    latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  stop = true;
  for (std::thread& t : threads) t.join();
  std::sort(latenciesMs.begin(), latenciesMs.end());
  const auto at = [&](double q) {
    return latenciesMs.empty() ? 0.0 : latenciesMs[static_cast<std::size_t>(q * static_cast<double>(latenciesMs.size() - 1))];
  };
  std::printf("legitimate calls     %zu (%ld failed)\n", latenciesMs.size(), failures);
  std::printf("legitimate latency   p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", at(0.5), at(0.99), at(1.0));
  std::printf("wrong guesses        %ld answered in %d s by %d callers:", guesses.load(), seconds, guessers);
  for (const auto& [code, count] : codes) std::printf(" status %d x%ld", code, count);
  std::printf("\n");
  return 0;
}

int bodies(const std::string& server, const std::string& certificate, int count, int megabytes) {
  std::mutex codesMutex;
  std::map<int, long> codes;
  std::vector<std::thread> threads;
  const std::string payload(static_cast<std::size_t>(megabytes) << 20, 'x');
  for (int c = 0; c < count; ++c) {
    threads.emplace_back([&] {
      osm::rpc::ProcedureStub stub(channelTo(server, certificate));
      grpc::ClientContext context;
      context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(120));
      osm::rpc::ListDataRequest request;
      request.set_in_data(payload);
      request.set_in_length(static_cast<int32_t>(payload.size()));
      osm::rpc::ListDataReply reply;
      const grpc::Status status = stub.call<procedure::GetListData>(context, request, reply);
      std::lock_guard guard(codesMutex);
      ++codes[status.error_code()];
    });
  }
  for (std::thread& t : threads) t.join();
  std::printf("unauthenticated %d x %d MB answered:", count, megabytes);
  for (const auto& [code, n] : codes) std::printf(" status %d x%ld", code, n);
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "flood" && argc == 8) {
    std::string password = readText(argv[5]);
    while (!password.empty() && password.back() == '\n') password.pop_back();
    return flood(argv[2], readText(argv[3]), argv[4], password, std::stoi(argv[6]), std::stoi(argv[7]));
  }
  if (mode == "bodies" && argc == 6) return bodies(argv[2], readText(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]));
  std::fprintf(stderr,
               "usage: osm-hostile-load flood SERVER CERT-FILE USER PASSWORD-FILE GUESSERS SECONDS\n"
               "       osm-hostile-load bodies SERVER CERT-FILE COUNT MEGABYTES\n");
  return 2;
}
