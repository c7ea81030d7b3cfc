/*
 * Finds the per-user directory for the library's files and creates it. XDG_CONFIG_HOME is tried
 * first, then HOME, then the password entry, and /tmp is the last resort.
 */
#include "user_files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace osm::client {

std::string userFilesDirectory() {
  std::string base;
  // A relative or empty value is ignored and the next source is tried.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    base = std::string(home) + "/.config";
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    base = std::string(entry->pw_dir) + "/.config";
  } else {
    base = "/tmp";
  }
  ::mkdir(base.c_str(), 0700);
  // The mkdir results are not checked, and a directory that already exists keeps its mode.
  const std::string directory = base + "/osm";
  ::mkdir(directory.c_str(), 0700);
  return directory;
}

}  // namespace osm::client
