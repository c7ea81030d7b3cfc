// The check every remote call passes before its procedure runs: a local-socket
// caller is known by the uid recorded for its connection, a network caller by
// the user, domain and password in the call's own metadata. Only
// administrators are admitted. Nothing of one call's identity is kept for the
// next: each call is checked from what it carries. A local caller and a
// remembered logon are answered at once; a password check is answered later,
// from the logon gate's threads.
#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "alert_text.h"
#include "local_peers.h"
#include "logon_gate.h"
#include "system_accounts.h"

namespace osm::engine {

struct Admission {
  grpc::Status status;  // OK: admitted
  CallerAccount caller;
};

class CallAdmission {
 public:
  using Admitted = std::function<void(Admission)>;

  CallAdmission(SystemAccounts& accounts, LogonGate& logon, LocalPeers& localPeers, std::string hostName)
      : accounts_(accounts), logon_(logon), localPeers_(localPeers), hostName_(std::move(hostName)) {}

  // `then` runs exactly once, on this thread or a logon thread.
  void admit(const grpc::CallbackServerContext& context, Admitted then);
  // The local socket's check, before a connection is handed to gRPC: uses the
  // same remembered answers as its calls.
  bool isLocalAdministrator(uid_t uid) { return localAdministrator(uid).has_value(); }

 private:
  // Whether a local uid is an administrator, and its name; looked up again
  // after a while so that group changes take effect.
  std::optional<std::string> localAdministrator(uid_t uid);

  struct LocalAccount {
    bool administrator;
    std::string name;
    std::chrono::steady_clock::time_point expiry;
  };
  std::mutex localMutex_;
  std::map<uid_t, LocalAccount> localAccounts_;

  SystemAccounts& accounts_;
  LogonGate& logon_;
  LocalPeers& localPeers_;
  std::string hostName_;
};

// A grpc::Status for a logon that was refused before any check.
grpc::Status refusalStatus(const LogonOutcome& outcome);

}  // namespace osm::engine
