/*
 * Replaces a file through a synced mkostemp temporary renamed over it, and removes the temporaries
 * an interrupted replacement left behind. Both rely on the ".XXXXXX" suffix: the writer's pattern
 * is exactly what the cleaner matches.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "io_util.h"
#include "unique_fd.h"

namespace osm {

namespace {

constexpr std::string_view kTemporarySuffix = ".XXXXXX";

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content, std::optional<mode_t> mode) {
  if (path.empty()) return false;
  // mkostemp rewrites the six X's in place, so the pattern goes into a writable, NUL-terminated
  // buffer; the temporary sits in the target's directory, where rename stays on one file system.
  std::string pattern = path + std::string(kTemporarySuffix);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd) return false;
  const std::string tempPath(name.data());

  // Keep the old file's permissions when there is one (a file holding secrets
  // must stay private); a new file gets the usual 0644.
  struct stat old {};
  // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits; fchmod is still needed because mkostemp creates the file as 0600.
  if (!mode) mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  const bool written = ::fchmod(fd.get(), *mode) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  const bool closed = fd.reset();
  // Any failure, a failed close included, unlinks the temporary and leaves the old file as it was.
  if (!written || !closed || ::rename(tempPath.c_str(), path.c_str()) != 0) {
    ::unlink(tempPath.c_str());
    return false;
  }
  return true;
}

std::size_t removeLeftoverTemporaries(const std::string& directory, std::initializer_list<std::string_view> names) {
  std::size_t removed = 0;
  std::error_code error;
  // A directory that cannot be opened gives an empty loop and a count of zero.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string file = entry.path().filename().string();
    for (std::string_view name : names) {
      // mkostemp's six letters and digits after the name and a dot.
      if (file.size() != name.size() + kTemporarySuffix.size() || !file.starts_with(name) ||
          file[name.size()] != '.') {
        continue;
      }
      const std::string_view tail = std::string_view(file).substr(name.size() + 1);
      const bool madeByUs = std::ranges::all_of(tail, [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
      std::error_code ignored;
      if (madeByUs && entry.is_regular_file(ignored) && std::filesystem::remove(entry.path(), ignored)) ++removed;
    }
  }
  return removed;
}

}  // namespace osm
