// The engine's side of the procedure table: one gRPC callback service with a
// method for every procedure, registered in number order under the table's
// path and messages. Each call is answered by `handler.serve<P>(context,
// request, reply)`; what a procedure does is the handler's business, which
// methods exist and how they travel is the table's. A handler may instead
// answer later, from another thread: `handler.serve<P>(context, request,
// reply, finish)` calls `finish(status)` exactly once, when the reply is
// filled (request, reply and context stay valid until then).
//
// This registers methods the way protoc's generated services do (the same
// grpc::Service hooks); the generated code itself is not needed.
#pragma once

#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/impl/codegen/server_callback_handlers.h>
#include <grpcpp/impl/rpc_service_method.h>
#include <grpcpp/impl/service_type.h>
#include <grpcpp/server_context.h>
#include <grpcpp/support/server_callback.h>

#include <concepts>
#include <functional>
#include <memory>

#include "procedure_table.h"

namespace osm::rpc {

template <typename Handler, typename P>
concept ServesProcedure = requires(Handler& handler, grpc::CallbackServerContext& context,
                                   const typename P::Request& request, typename P::Reply& reply) {
  { handler.template serve<P>(context, request, reply) } -> std::same_as<grpc::Status>;
};

// Ends one call: the status it is answered with.
using FinishCall = std::function<void(grpc::Status)>;

template <typename Handler, typename P>
concept ServesProcedureLater = requires(Handler& handler, grpc::CallbackServerContext& context,
                                        const typename P::Request& request, typename P::Reply& reply,
                                        FinishCall finish) {
  { handler.template serve<P>(context, request, reply, std::move(finish)) } -> std::same_as<void>;
};

template <typename Handler>
class ProcedureService final : public grpc::Service {
 public:
  // `handler` outlives the service.
  explicit ProcedureService(Handler& handler) {
    Procedures::forEach([&]<typename P>() { addMethod<P>(handler); });
  }

 private:
  template <typename P>
    requires ServesProcedure<Handler, P> || ServesProcedureLater<Handler, P>
  void addMethod(Handler& handler) {
    using Request = typename P::Request;
    using Reply = typename P::Reply;
    // grpc::Service takes ownership of the method and of its handler.
    AddMethod(std::make_unique<grpc::internal::RpcServiceMethod>(P::kPath.data(),
                                                                 grpc::internal::RpcMethod::NORMAL_RPC, nullptr)
                  .release());
    auto answer = [&handler](grpc::CallbackServerContext* context, const Request* request, Reply* reply) {
      grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
      if constexpr (ServesProcedureLater<Handler, P>) {
        handler.template serve<P>(*context, *request, *reply,
                                  [reactor](grpc::Status status) { reactor->Finish(std::move(status)); });
      } else {
        reactor->Finish(handler.template serve<P>(*context, *request, *reply));
      }
      return reactor;
    };
    MarkMethodCallback(static_cast<int>(P::kNumber),
                       std::make_unique<grpc::internal::CallbackUnaryHandler<Request, Reply>>(answer).release());
  }
};

}  // namespace osm::rpc
