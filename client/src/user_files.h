// The user's own directory for the library's files.
#pragma once

#include <string>

namespace osm::client {

// $XDG_CONFIG_HOME/osm, else ~/.config/osm; created (0700) when missing.
std::string userFilesDirectory();

}  // namespace osm::client
