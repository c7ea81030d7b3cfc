// mkmbconf -o OUT NUMBER=CONFIGFILE [NUMBER=CONFIGFILE ...]
//
// Builds a board record file from board configuration files, each stored under
// the board number the driver reports for that board.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "board_record.h"
#include "board_record_conversion.h"
#include "board_section_reader.h"
#include "chip_factory.h"
#include "record_file.h"
#include "sensors_section_reader.h"
#include "smb_device.h"
#include "text_util.h"

namespace {

constexpr const char* kUsage = "usage: mkmbconf -o OUT NUMBER=CONFIGFILE [NUMBER=CONFIGFILE ...]\n";

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<uint32_t> parseBoardNumber(std::string_view text) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const auto number = static_cast<uint32_t>(osm::hw::parseDecimal(text));
  if (number == 0 || number > osm::hw::kMaxRecordFileBoard) return std::nullopt;
  return number;
}

// The board record payload of one configuration file. The chips are made by the
// library's own factory (no register is touched: the device stays closed), so
// the record keeps exactly the parameters the library would save.
std::vector<uint8_t> payloadOf(std::string_view text) {
  osm::hw::SmbDevice closedDevice;
  const osm::hw::ChipSource chips{
      [&](std::string_view keyword) { return osm::hw::createChip(keyword, closedDevice); },
      [&](std::string_view name) { return osm::hw::selectWatchdog(name, closedDevice); },
  };
  const auto board = osm::hw::readBoardSection(text, chips);
  const auto sensors = osm::hw::readSensorsSection(text);
  return osm::hw::encodeBoardRecord(osm::hw::recordFromBoard(*board, *sensors));
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::map<uint32_t, std::vector<uint8_t>> payloads;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
      continue;
    }
    const size_t equals = arg.find('=');
    const auto number = equals == std::string_view::npos ? std::nullopt : parseBoardNumber(arg.substr(0, equals));
    if (!number) {
      std::fprintf(stderr, "mkmbconf: bad board argument \"%s\" (NUMBER=CONFIGFILE, NUMBER 1 to %u)\n%s", argv[i],
                   osm::hw::kMaxRecordFileBoard, kUsage);
      return 2;
    }
    const std::string path(arg.substr(equals + 1));
    const auto text = readFile(path);
    if (!text) {
      std::fprintf(stderr, "mkmbconf: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
    if (payloads.contains(*number)) {
      std::fprintf(stderr, "mkmbconf: board number %u given twice\n", *number);
      return 2;
    }
    payloads[*number] = payloadOf(*text);
  }
  if (output.empty() || payloads.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const auto file = osm::hw::encodeRecordFile(payloads);
  if (!file || !osm::writeFileAtomically(output, std::string_view(reinterpret_cast<const char*>(file->data()),
                                                                   file->size()))) {
    std::fprintf(stderr, "mkmbconf: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
