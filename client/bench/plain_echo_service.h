// The yardstick's service: a constant answer of the same size as the engine's
// GetSensorValueByNum reply, served in the benchmark's process or in a process
// of its own (osm-plain-echo-server).
#pragma once

#include <grpcpp/grpcpp.h>

#include "plain_echo.grpc.pb.h"

namespace osm::bench {

class PlainService final : public PlainEcho::CallbackService {
 public:
  grpc::ServerUnaryReactor* Value(grpc::CallbackServerContext* context, const PlainIndex*,
                                  PlainValue* reply) override {
    reply->set_result(1);
    reply->set_value(45.0);
    auto* reactor = context->DefaultReactor();
    reactor->Finish(grpc::Status::OK);
    return reactor;
  }
};

}  // namespace osm::bench
