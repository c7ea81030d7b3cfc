// The check every remote call passes before its procedure runs: a local-socket
// caller is known by the uid recorded for its connection, a network caller by
// the user, domain and password in the call's own metadata. Only
// administrators are admitted. Nothing of one call's identity is kept for the
// next: each call is checked from what it carries.
#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "alert_text.h"
#include "local_peers.h"
#include "logon_check.h"
#include "system_accounts.h"

namespace osm::engine {

struct Admission {
  grpc::Status status;  // OK: admitted
  CallerAccount caller;
};

class CallAdmission {
 public:
  CallAdmission(SystemAccounts& accounts, LogonCheck& logon, LocalPeers& localPeers, std::string hostName)
      : accounts_(accounts), logon_(logon), localPeers_(localPeers), hostName_(std::move(hostName)) {}

  Admission admit(const grpc::CallbackServerContext& context);
  // SetServer is itself a logon: a refused password or domain reaches the
  // procedure, which tells the caller which one it was. A valid user who is
  // not an administrator is still refused here.
  Admission admitLogon(const grpc::CallbackServerContext& context);

 private:
  Admission check(const grpc::CallbackServerContext& context, bool logonCall);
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
  LogonCheck& logon_;
  LocalPeers& localPeers_;
  std::string hostName_;
};

}  // namespace osm::engine
