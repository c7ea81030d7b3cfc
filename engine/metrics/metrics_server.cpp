/*
 * Serves the exposition over HTTP with libmicrohttpd. start parses HOST:PORT and resolves it with
 * getaddrinfo, then starts a daemon with its own polling thread; that thread calls handleRequest
 * for each request, with this server passed as the callback argument. The handler turns away other
 * methods and paths. For GET or HEAD of /metrics it calls currentText, which renders the source's
 * snapshot only when the snapshot differs from the one last rendered, and returns a shared string.
 * stop, which the destructor also runs, stops the daemon and resets the port.
 */
#include "metrics_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include "engine_metrics.h"

namespace osm::engine::metrics {
namespace {

constexpr std::string_view kPath = "/metrics";
constexpr std::size_t kConnectionMemory = 32 * 1024;

MHD_Result answer(MHD_Connection* connection, unsigned status, std::string_view body, const char* contentType) {
  MHD_Response* response =
      MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
  // Only the 405 answer carries an Allow header naming GET and HEAD.
  if (status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
  const MHD_Result result = MHD_queue_response(connection, status, response);
  // The queued response holds its own reference; this drops only the local one.
  MHD_destroy_response(response);
  return result;
}

MHD_Result handleRequest(void* self, MHD_Connection* connection, const char* url, const char* method,
                         const char* /*version*/, const char* /*uploadData*/, std::size_t* uploadSize,
                         void** /*requestState*/) {
  // A request body is never wanted: answer before it is read.
  (void)uploadSize;
  // A null method or URL becomes empty and so falls into the 405 or 404 answer.
  const std::string_view verb = method != nullptr ? method : "";
  const std::string_view path = url != nullptr ? url : "";
  // The method is checked first: a POST to /metrics gets 405, not 404.
  if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD) {
    return answer(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD\n", "text/plain; charset=utf-8");
  }
  // The path must match exactly; for example, "/metrics/" gets 404.
  if (path != kPath) return answer(connection, MHD_HTTP_NOT_FOUND, "metrics are at /metrics\n", "text/plain; charset=utf-8");
  try {
    // The shared pointer keeps this text alive while it is copied, even if another request
    // replaces the cache meanwhile.
    const std::shared_ptr<const std::string> text = static_cast<MetricsServer*>(self)->currentText();
    return answer(connection, MHD_HTTP_OK, *text, kExpositionContentType);
  } catch (...) {
    return MHD_NO;  // out of memory: the connection is closed
  }
}

}  // namespace

bool parseMetricsAddress(std::string_view text, MetricsAddress& address, std::string& error) {
  // The last colon splits host from port, so IPv6 colons stay in the host: "[::1]:9100" gives
  // "[::1]" and "9100".
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    error = "metrics address \"" + std::string(text) + "\" is not HOST:PORT";
    return false;
  }
  std::string_view host = text.substr(0, colon);
  const std::string_view portText = text.substr(colon + 1);
  // The brackets are removed, so getaddrinfo sees "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  unsigned port = 0;
  const auto [end, failure] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // from_chars into unsigned accepts no sign. "9100x" fails the end check, "70000" fails the range
  // check, and ":" fails as empty.
  if (portText.empty() || failure != std::errc{} || end != portText.data() + portText.size() || port > 65535) {
    error = "metrics address \"" + std::string(text) + "\" has no port number";
    return false;
  }
  address.host = host.empty() ? "0.0.0.0" : std::string(host);
  address.port = static_cast<uint16_t>(port);
  return true;
}

void MetricsServer::DaemonStop::operator()(MHD_Daemon* daemon) const { MHD_stop_daemon(daemon); }

MetricsServer::MetricsServer(SnapshotSource source, MetricsServerLimits limits)
    : source_(std::move(source)), limits_(limits) {}

MetricsServer::~MetricsServer() { stop(); }

bool MetricsServer::start(std::string_view text, std::string& error) {
  MetricsAddress address;
  if (!parseMetricsAddress(text, address, error)) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICSERV fits the service string, which is always the decimal port.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address.port);
  if (const int status = ::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found); status != 0) {
    error = "metrics address " + address.host + ": " + ::gai_strerror(status);
    return false;
  }
  // Frees the address list on every return path from here on, after the daemon has read its
  // address.
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO;
  // Only the first result is used; when it is IPv6, the daemon needs MHD_USE_IPv6 to match the
  // socket address.
  if (found->ai_family == AF_INET6) flags |= MHD_USE_IPv6;
  daemon_.reset(MHD_start_daemon(flags, address.port, nullptr, nullptr, &handleRequest, this,
                                 MHD_OPTION_SOCK_ADDR, found->ai_addr,
                                 MHD_OPTION_CONNECTION_LIMIT, limits_.connections,
                                 MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits_.connectionsPerAddress,
                                 MHD_OPTION_CONNECTION_TIMEOUT, limits_.idleSeconds,
                                 MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
                                 MHD_OPTION_END));
  if (!daemon_) {
    error = "cannot listen for metrics on " + std::string(text) + " (address in use or not of this machine)";
    return false;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_.get(), MHD_DAEMON_INFO_BIND_PORT);
  // With port 0 asked for, the bind-port info gives the port actually picked; otherwise the
  // requested port is kept.
  port_ = info != nullptr ? info->port : address.port;
  return true;
}

void MetricsServer::stop() {
  // Resetting the pointer runs DaemonStop, which calls MHD_stop_daemon.
  daemon_.reset();
  port_ = 0;
}

std::shared_ptr<const std::string> MetricsServer::currentText() {
  // The source is called before the lock is taken, so the lock covers only the cache check and the
  // render.
  std::shared_ptr<const EngineSnapshot> snapshot = source_();
  std::lock_guard guard(cacheLock_);
  // Snapshots are compared by pointer, so a new snapshot object re-renders even if its contents
  // are equal. A null snapshot is cached as empty text until a non-null one arrives.
  if (!rendered_ || snapshot != renderedFrom_) {
    rendered_ = std::make_shared<const std::string>(snapshot ? renderMetrics(*snapshot) : std::string());
    renderedFrom_ = std::move(snapshot);
  }
  return rendered_;
}

}  // namespace osm::engine::metrics
