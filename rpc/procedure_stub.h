// The client's side of the procedure table: calls any procedure over one
// channel by the table's path and messages. The methods are registered with
// the channel once, when the stub is made, as protoc's generated stubs do.
#pragma once

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/impl/client_unary_call.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/impl/rpc_method.h>

#include <memory>
#include <vector>

#include "procedure_table.h"

namespace osm::rpc {

class ProcedureStub {
 public:
  explicit ProcedureStub(std::shared_ptr<grpc::ChannelInterface> channel) : channel_(std::move(channel)) {
    methods_.reserve(Procedures::kCount);
    Procedures::forEach([this]<typename P>() {
      methods_.emplace_back(P::kPath.data(), grpc::internal::RpcMethod::NORMAL_RPC, channel_);
    });
  }

  // One blocking call of procedure P; `context` carries the caller's identity and time limit.
  template <typename P>
  grpc::Status call(grpc::ClientContext& context, const typename P::Request& request, typename P::Reply& reply) {
    return grpc::internal::BlockingUnaryCall<typename P::Request, typename P::Reply, grpc::protobuf::MessageLite,
                                             grpc::protobuf::MessageLite>(channel_.get(), methods_[P::kNumber],
                                                                          &context, request, &reply);
  }

 private:
  std::shared_ptr<grpc::ChannelInterface> channel_;
  std::vector<grpc::internal::RpcMethod> methods_;  // by procedure number
};

}  // namespace osm::rpc
