// osm-plain-echo-server PORT CERT KEY: the yardstick's server in a process of
// its own, as the engine is. Answers until killed.
#include <grpcpp/grpcpp.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "plain_echo_service.h"

namespace {

using osm::bench::PlainService;

std::string readWhole(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  grpc::SslServerCredentialsOptions tls;
  tls.pem_key_cert_pairs.push_back({readWhole(argv[3]), readWhole(argv[2])});
  PlainService service;
  grpc::ServerBuilder builder;
  builder.AddListeningPort(std::string("127.0.0.1:") + argv[1], grpc::SslServerCredentials(tls));
  builder.RegisterService(&service);
  const auto server = builder.BuildAndStart();
  if (!server) return 1;
  std::puts("ready");
  std::fflush(stdout);
  server->Wait();
}
