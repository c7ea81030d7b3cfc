// Any bytes as a record file: every board number is looked up, and whatever
// payload passes the checks is decoded and built into a board and sensors.
#include <cstdint>
#include <span>

#include "board_record.h"
#include "board_record_conversion.h"
#include "chip_factory.h"
#include "record_file.h"
#include "smb_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace osm::hw;
  const std::span<const uint8_t> file(data, size);
  SmbDevice closed;
  const ChipSource chips{[&](std::string_view keyword) { return createChip(keyword, closed); },
                         [&](std::string_view name) { return selectWatchdog(name, closed); }};
  for (uint32_t number : {0u, 1u, 2u, 26u, 60u, 254u, 255u}) {
    const auto payload = readBoardRecord(file, number, mbconf::kPayloadSize);
    if (!payload) continue;
    const BoardRecord record = decodeBoardRecord(*payload);
    boardFromRecord(record, chips);
    sensorsFromRecord(record);
  }
  // The bytes as a payload on their own.
  const BoardRecord record = decodeBoardRecord(file);
  sensorsFromRecord(record);
  return 0;
}
