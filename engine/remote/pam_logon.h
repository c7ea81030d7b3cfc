// A password check through PAM, service "osm". The password is handed to PAM's
// conversation and to nothing else.
#pragma once

#include <string>

namespace osm::engine {

inline constexpr const char* kPamService = "osm";

// True when PAM authenticates the user and admits the account.
bool pamPasswordLogon(const std::string& user, const std::string& password);

}  // namespace osm::engine
