#include "sdr_record.h"

#include <algorithm>

namespace osm::engine::sdr {

std::string idString(RecordBytes record) {
  std::size_t typeLength = 0;
  switch (recordType(record)) {
    case kFullSensorRecord: typeLength = kFullIdTypeLength; break;
    case kCompactSensorRecord: typeLength = kCompactIdTypeLength; break;
    default: return {};
  }
  const std::size_t start = typeLength + 1;
  if (start > record.size()) return {};
  const std::size_t length = std::min<std::size_t>({byteAt(record, typeLength) & 0x1Fu, kMaxIdLength,
                                                     record.size() - start});
  std::string name(reinterpret_cast<const char*>(record.data() + start), length);
  // The name travels on as a C text: it ends at the first zero byte.
  name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
  return name;
}

}  // namespace osm::engine::sdr
