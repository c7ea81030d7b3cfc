/*
 * Each call opens the log file afresh under the shared alert-log lock, so no descriptor stays open
 * between calls. Append notes the file size before writing so that a failed write can be cut back
 * to it, then hands the line, with its trailing line breaks stripped, to the lost-line callback.
 */
#include "alert_log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <span>
#include <vector>

#include "io_util.h"
#include "unique_fd.h"

namespace osm::engine {

bool AlertLog::append(std::string_view text) {
  std::lock_guard guard(lock_);
  UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640));
  struct stat before {};
  // Without a known size there is nothing to cut back to, so a failed fstat skips the write and
  // the line counts as lost.
  const bool sized = fd && ::fstat(fd.get(), &before) == 0;
  if (sized && writeAll(fd.get(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) return true;
  // errno is read at once, before ftruncate can overwrite it.
  const std::string why = std::strerror(errno);
  // A part of the line may have gone in before the disk filled up.
  if (sized) [[maybe_unused]] const int cut = ::ftruncate(fd.get(), before.st_size);
  // With no callback set, the lost line is dropped without a trace beyond the false result.
  if (lost_) {
    std::string_view line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    lost_(why, line);
  }
  return false;
}

void AlertLog::clear() {
  std::lock_guard guard(lock_);
  UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
}

std::optional<std::string> AlertLog::readAll() {
  std::lock_guard guard(lock_);
  UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::nullopt;
  std::string content(static_cast<std::size_t>(info.st_size), '\0');
  if (!readExact(fd.get(), std::span(reinterpret_cast<uint8_t*>(content.data()), content.size()))) {
    return std::nullopt;
  }
  return content;
}

}  // namespace osm::engine
