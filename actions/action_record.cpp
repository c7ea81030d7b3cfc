/*
 * Reads the record file name from the environment and appends one line per recorded action. The
 * file is opened again for each line, so each record is a single appended write.
 */
#include "action_record.h"

#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <span>

#include "io_util.h"
#include "unique_fd.h"

namespace osm::act {

std::optional<std::string> actionRecordFile() {
  const char* file = std::getenv("OSM_ACTIONS_RECORD");
  // An unset variable and an empty one both mean no recording.
  if (!file || !*file) return std::nullopt;
  return std::string(file);
}

bool appendActionRecord(const std::string& file, std::string_view line) {
  // O_APPEND puts each line at the end of the file as it is at that moment; the 0644 mode applies
  // only when the file is created here.
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (!fd) return false;
  std::string text = std::string(line) + "\n";
  return writeAll(fd.get(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace osm::act
