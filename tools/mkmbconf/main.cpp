// mkmbconf -o OUT NUMBER=CONFIGFILE [NUMBER=CONFIGFILE ...]
// mkmbconf --host DIR [--include PATTERN ...] [--exclude PATTERN ...]
//
// Builds a board record file from board configuration files, each stored under
// the board number the driver reports for that board; or, with --host, the
// running machine's own board configuration and record file from its kernel
// hardware monitors, ready for `OSM_SMB_DEVICE=host osmdataengine --data-dir DIR`.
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
#include "config_writer.h"
#include "host_board.h"
#include "host_board_number.h"
#include "linux_watchdog.h"
#include "board_record.h"
#include "board_record_conversion.h"
#include "board_section_reader.h"
#include "chip_factory.h"
#include "record_file.h"
#include "sensors_section_reader.h"
#include "smb_device.h"
#include "text_util.h"

namespace {

// Printed after every usage error, alone or after a more specific message.
constexpr const char* kUsage =
    "usage: mkmbconf -o OUT NUMBER=CONFIGFILE [NUMBER=CONFIGFILE ...]\n"
    "       mkmbconf --host DIR [--include PATTERN ...] [--exclude PATTERN ...]\n"
    "         PATTERN: a glob on CHIP/INPUT (\"coretemp-*/temp*\") or on the input's label\n";

// Reads the whole file as bytes; nullopt only when it cannot be opened, leaving errno for the
// caller's message.
std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<uint32_t> parseBoardNumber(std::string_view text) {
  // Only one to three plain digits pass, so "1000" or "+5" fail before parsing and parseDecimal
  // never sees more than 999; "007" gives 7.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const auto number = static_cast<uint32_t>(osm::hw::parseDecimal(text));
  // Zero and numbers above the record file's largest board are refused, e.g. "0" or "999" when
  // that limit is lower.
  if (number == 0 || number > osm::hw::kMaxRecordFileBoard) return std::nullopt;
  return number;
}

// The board record payload of one configuration file. The chips are made by the
// library's own factory (no register is touched: the device stays closed), so
// the record keeps exactly the parameters the library would save.
std::vector<uint8_t> payloadOf(std::string_view text) {
  // Both chip and watchdog factories share this one device, which must outlive every chip made
  // here until the record is encoded.
  osm::hw::SmbDevice closedDevice;
  const osm::hw::ChipSource chips{
      [&](std::string_view keyword) { return osm::hw::createChip(keyword, closedDevice); },
      [&](std::string_view name) { return osm::hw::selectWatchdog(name, closedDevice); },
  };
  const auto board = osm::hw::readBoardSection(text, chips);
  const auto sensors = osm::hw::readSensorsSection(text);
  return osm::hw::encodeBoardRecord(osm::hw::recordFromBoard(*board, *sensors));
}

// Encoding is tried first; when it yields nothing, no file is written and false is returned.
bool writeRecordFile(const std::string& path, const std::map<uint32_t, std::vector<uint8_t>>& payloads) {
  const auto file = osm::hw::encodeRecordFile(payloads);
  return file && osm::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

// The unit word for the summary line; a value outside the three kinds prints as an empty word.
const char* kindWord(osm::hw::HwmonKind kind) {
  switch (kind) {
    case osm::hw::HwmonKind::kTemperature: return "C";
    case osm::hw::HwmonKind::kVoltage: return "V";
    case osm::hw::HwmonKind::kFan: return "RPM";
  }
  return "";
}

// --host DIR [--include P] [--exclude P]: exit 0 when written, 3 when the
// machine has no sensor to take, 1 when a file cannot be written, 2 for usage.
int hostBoard(int argc, char** argv) {
  std::string dir;
  osm::mkmbconf::HostRules rules;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    // Every option takes a value, so a last argument with none is a usage error even when it is a
    // known option; a repeated --host keeps the last DIR.
    if (i + 1 >= argc) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (arg == "--host") {
      dir = argv[++i];
    } else if (arg == "--include") {
      rules.include.emplace_back(argv[++i]);
    } else if (arg == "--exclude") {
      rules.exclude.emplace_back(argv[++i]);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  const auto session = osm::hw::SensorsSession::acquire();
  if (!session) {
    std::fputs("mkmbconf: libsensors cannot start (its configuration in /etc/sensors3.conf?)\n", stderr);
    return 1;
  }
  std::vector<std::string> notes;
  // Notes from both selection and board building are printed before the count check, so the
  // reasons inputs were left out appear even on exit 3.
  const auto inputs = osm::mkmbconf::selectHostInputs(osm::mkmbconf::discoverHostInputs(*session), rules, notes);
  const auto host = osm::mkmbconf::buildHostBoard(inputs, notes);
  for (const std::string& note : notes) std::fprintf(stderr, "mkmbconf: %s\n", note.c_str());
  // Checked before any file is touched, so a machine without sensors leaves DIR unchanged.
  if (host.sensors.count() == 0) {
    std::fputs("mkmbconf: this machine shows no temperature, voltage or fan libsensors can read\n", stderr);
    return 3;
  }
  const std::string config = dir + "/mbconfig.txt";
  const std::string records = dir + "/mbconf";
  // The configuration is written first; a failure on the record file leaves the configuration
  // already written and still exits 1.
  if (!osm::hw::saveConfiguration(config, *host.board, host.sensors)) {
    std::fprintf(stderr, "mkmbconf: cannot write %s\n", config.c_str());
    return 1;
  }
  // The host record file holds exactly one board, under the fixed host board number.
  const std::map<uint32_t, std::vector<uint8_t>> payloads = {
      {osm::kHostBoardNumber, osm::hw::encodeBoardRecord(osm::hw::recordFromBoard(*host.board, host.sensors))}};
  if (!writeRecordFile(records, payloads)) {
    std::fprintf(stderr, "mkmbconf: cannot write %s\n", records.c_str());
    return 1;
  }
  std::size_t index = 0;
  // Pairs each sensor record with the selected input at the same position, for one summary line
  // per sensor.
  for (const auto& sensor : host.sensors.records()) {
    const auto& input = inputs[index++];
    std::printf("%2u  %-16s  %s  %s\n", sensor.number, sensor.name.c_str(), input.key().c_str(), kindWord(input.kind));
  }
  if (host.board->watchdog() != nullptr) std::printf("watchdog %s\n", osm::hw::linuxWatchdogDevice().c_str());
  std::printf("board %s (number %u): %zu sensors on %zu chips in %s and %s\n", osm::kHostBoardModel,
              osm::kHostBoardNumber, host.sensors.count(), host.board->chipCount(), config.c_str(), records.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --host is recognised only as the first argument; anywhere else it falls through to the
  // board-argument parse and fails as a bad board argument.
  if (argc > 1 && std::string_view(argv[1]) == "--host") return hostBoard(argc, argv);
  std::string output;
  std::map<uint32_t, std::vector<uint8_t>> payloads;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    // A later -o replaces an earlier one; a trailing "-o" with no value is parsed as a board
    // argument and rejected.
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
      continue;
    }
    const size_t equals = arg.find('=');
    // The number is the text before the first '=', and the path is everything after it, so the
    // path may itself contain '='.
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
    // A duplicate number is found only after its file has been read, so an unreadable file reports
    // exit 1 first.
    if (payloads.contains(*number)) {
      std::fprintf(stderr, "mkmbconf: board number %u given twice\n", *number);
      return 2;
    }
    payloads[*number] = payloadOf(*text);
  }
  // Checked only after every board argument, so a missing -o or an empty board list is a usage
  // error only when all files were readable.
  if (output.empty() || payloads.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!writeRecordFile(output, payloads)) {
    std::fprintf(stderr, "mkmbconf: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
