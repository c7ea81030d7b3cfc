// osmctl: the engine from the command line, through libosmextension.so.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "ctl_options.h"
#include "osmextension.h"
#include "password_source.h"
#include "server_address.h"
#include "server_trust.h"

namespace {

using namespace osm::ctl;

// Maps SetServer's refusal codes to messages; 0 and any unlisted code fall to the unreachable
// text.
const char* logonRefusal(int result) {
  switch (result) {
    case 2: return "no user name given";
    case 3: return "logon refused: wrong user name or password";
    case 4: return "this account is not an administrator of the server";
    case 5: return "the domain is not the server's domain";
    default: return "the engine could not be reached";
  }
}

// SetServer answers 0 for every binding failure; say why when the reason is a
// changed certificate.
void explainUnreachable(const CtlOptions& options) {
  // Only a remote server with a user name is checked, the logon the usage text says goes over TLS.
  // Any failure along the way prints nothing.
  if (!options.server || !options.user) return;
  const auto endpoint = osm::client::resolveEndpoint(options.server, true);
  if (!endpoint) return;
  const std::string& host = endpoint->host;
  const uint16_t port = endpoint->port;
  std::string error;
  const auto certificate = osm::client::fetchPeerCertificate(host, port, error);
  if (!certificate) return;
  osm::client::TrustStore store(osm::client::TrustStore::defaultPath());
  const std::string key = host + ":" + std::to_string(port);
  const auto known = store.lookup(key);
  // A host:port with no stored fingerprint is not reported; only a stored fingerprint that differs
  // is.
  if (known && *known != certificate->fingerprint) {
    std::cerr << "osmctl: " << osm::client::changedCertificateMessage(key, store.path()) << "\n";
  }
}

// A password is read only with --user; without one, an empty user, domain and password go to
// SetServer.
int connect(const CtlOptions& options) {
  std::string password;
  if (options.user) {
    std::string error;
    const auto read = readPassword(options.passwordFile, options.passwordVariable,
                                   "Password for " + *options.user + ": ", error);
    if (!read) {
      std::cerr << "osmctl: " << error << "\n";
      return kExitUsage;
    }
    password = *read;
  }
  const std::string user = options.user.value_or("");
  const std::string domain = options.domain.value_or("");
  const int result = SetServer(user.c_str(), domain.c_str(), password.c_str(),
                               options.server ? options.server->c_str() : nullptr);
  // Overwrites the local copy of the password once SetServer has been called.
  std::fill(password.begin(), password.end(), '\0');
  if (result == 1) return kExitDone;
  if (result == 0) explainUnreachable(options);
  std::cerr << "osmctl: " << logonRefusal(result) << "\n";
  // Result 0 exits 4, and every other result except 1 exits 3.
  return result == 0 ? kExitUnreachable : kExitLogonRefused;
}

}  // namespace

// Parse errors print the usage and exit 2, and --help wins over any command. Exceptions that
// escape a command also exit 2.
int main(int argc, char** argv) {
  try {
    std::string error;
    const auto options = parseCtlOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
      std::cerr << "osmctl: " << error << "\n" << kCtlUsage;
      return kExitUsage;
    }
    if (options->help) {
      std::cout << kCtlUsage;
      return kExitDone;
    }
    if (needsEngine(options->command)) {
      if (const int connected = connect(*options); connected != kExitDone) return connected;
    }
    return runCommand(*options);
  } catch (const std::exception& e) {
    std::cerr << "osmctl: " << e.what() << "\n";
    return kExitUsage;
  }
}
