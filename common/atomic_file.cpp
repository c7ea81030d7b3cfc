#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <vector>

#include "io_util.h"
#include "unique_fd.h"

namespace osm {

bool writeFileAtomically(const std::string& path, std::string_view content) {
  if (path.empty()) return false;
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd) return false;
  const std::string tempPath(name.data());

  // Keep the old file's permissions when there is one (a file holding secrets
  // must stay private); a new file gets the usual 0644.
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  const bool written = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  const bool closed = fd.reset();
  if (!written || !closed || ::rename(tempPath.c_str(), path.c_str()) != 0) {
    ::unlink(tempPath.c_str());
    return false;
  }
  return true;
}

}  // namespace osm
