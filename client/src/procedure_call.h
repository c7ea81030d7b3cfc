// Calls one engine procedure through the current binding. A call that fails
// on its way (no binding, engine unreachable, connection broken, caller
// refused by the engine) starts one recovery and gives nothing.
//
// `forward` is what every export is made of: it fills the procedure's
// request, calls, and hands the reply to the export's own reading of it;
// nothing thrown leaves it.
#pragma once

#include <grpcpp/grpcpp.h>

#include <optional>
#include <type_traits>

#include "connection.h"
#include "procedure_table.h"

namespace osm::client {

// The result every failed call returns.
inline constexpr int kCallFailed = 5;

template <typename P>
std::optional<typename P::Reply> callProcedure(const typename P::Request& request) {
  Connection& connection = Connection::instance();
  const Connection::Use use = connection.current();
  if (use.binding) {
    grpc::ClientContext context;
    use.binding->prepare(context);
    typename P::Reply reply;
    if (use.binding->procedures().template call<P>(context, request, reply).ok()) return reply;
  }
  connection.recover(use.generation);
  return std::nullopt;
}

// Procedures without arguments, and those whose result is all the export gives back.
struct NoArguments {
  void operator()(const auto& /*request*/) const {}
};
struct ResultOnly {
  int operator()(const auto& reply) const { return reply.result(); }
};

// `fillRequest(Request&)` maps the export's arguments onto the request;
// `readReply(const Reply&)` writes the export's outputs and gives its result.
template <typename P, typename FillRequest = NoArguments, typename ReadReply = ResultOnly>
  requires std::is_invocable_v<FillRequest&, typename P::Request&> &&
           std::is_invocable_r_v<int, ReadReply&, const typename P::Reply&>
int forward(FillRequest&& fillRequest = {}, ReadReply&& readReply = {}) noexcept {
  try {
    typename P::Request request;
    fillRequest(request);
    const std::optional<typename P::Reply> reply = callProcedure<P>(request);
    return reply ? readReply(*reply) : kCallFailed;
  } catch (...) {
    return kCallFailed;
  }
}

}  // namespace osm::client
