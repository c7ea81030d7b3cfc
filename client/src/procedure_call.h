// Calls one engine procedure through the current binding. A call that fails
// on its way (no binding, engine unreachable, connection broken, caller
// refused by the engine) starts one recovery and gives nothing.
#pragma once

#include <grpcpp/grpcpp.h>

#include <optional>

#include "connection.h"

namespace osm::client {

// The result every failed call returns.
inline constexpr int kCallFailed = 5;

template <typename Request, typename Reply, typename Method>
std::optional<Reply> callProcedure(Method method, const Request& request) {
  Connection& connection = Connection::instance();
  const Connection::Use use = connection.current();
  if (use.binding) {
    grpc::ClientContext context;
    use.binding->prepare(context);
    Reply reply;
    if ((use.binding->stub().*method)(&context, request, &reply).ok()) return reply;
  }
  connection.recover(use.generation);
  return std::nullopt;
}

}  // namespace osm::client
