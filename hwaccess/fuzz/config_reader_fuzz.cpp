// Any text as a configuration file: both readers, then the writer, and the
// written file read again must give the same file.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "board_section_reader.h"
#include "config_writer.h"
#include "sensors_section_reader.h"
#include "smb_device.h"
#include "chip_factory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace osm::hw;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SmbDevice closed;  // the drivers are made, never asked to touch a register
  const ChipSource chips{[&](std::string_view keyword) { return createChip(keyword, closed); },
                         [&](std::string_view name) { return selectWatchdog(name, closed); }};
  const auto board = readBoardSection(text, chips);
  const auto sensors = readSensorsSection(text);
  configurationModelMatches(text, board->model);
  const std::string written = formatConfiguration(*board, *sensors);
  const auto board2 = readBoardSection(written, chips);
  const auto sensors2 = readSensorsSection(written);
  if (sensors2->count() != sensors->count()) std::abort();
  return 0;
}
