// SetServer: stores the server and identity, makes the binding and, with a
// user name, logs the user on at the engine.
#include <cstring>
#include <exception>

#include "osmextension.h"
#include "procedure_call.h"

namespace {

namespace rpc = osm::rpc;
using osm::client::Binding;
using osm::client::Connection;
using osm::client::Identity;

// An empty or absent text stays absent.
std::optional<std::string> present(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::string(text);
}

void setText(rpc::LogonRequest& request, const std::optional<std::string>& text,
             void (rpc::LogonRequest::*setBytes)(const std::string&), void (rpc::LogonRequest::*setLength)(int32_t)) {
  const std::string value = text.value_or(std::string{});
  (request.*setBytes)(value);
  (request.*setLength)(static_cast<int32_t>(value.size()));
}

int logOn(const std::shared_ptr<Binding>& binding, const Identity& identity) {
  if (!identity.user) return binding ? 1 : 0;
  if (!binding) return 0;
  rpc::LogonRequest request;
  setText(request, identity.user, &rpc::LogonRequest::set_user, &rpc::LogonRequest::set_user_length);
  setText(request, identity.password, &rpc::LogonRequest::set_password, &rpc::LogonRequest::set_password_length);
  setText(request, identity.domain, &rpc::LogonRequest::set_domain, &rpc::LogonRequest::set_domain_length);
  grpc::ClientContext context;
  binding->prepare(context);
  rpc::Result reply;
  // A call that fails on its way gives 0 here; the generation stays as it is.
  if (!binding->procedures().call<rpc::procedure::SetServer>(context, request, reply).ok()) return 0;
  return reply.result();
}

}  // namespace

extern "C" int SetServer(const char* user, const char* domain, const char* password, const char* server) {
  try {
    Identity identity{present(user), present(domain), present(password)};
    std::optional<std::string> serverText;
    if (server != nullptr) serverText = std::string(server);
    const Identity copy = identity;
    return Connection::instance().setServer(std::move(identity), std::move(serverText),
                                            [&copy](const std::shared_ptr<Binding>& binding) { return logOn(binding, copy); });
  } catch (...) {
    return 0;
  }
}
