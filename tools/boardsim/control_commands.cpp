/*
 * Carries out one tokenized operator command on a Board and returns the output or failure reason
 * as a CommandResult. runCommand picks a handler from the first word; peek and poke go through
 * registerAccess, which picks an access function by the second word. Positional numbers are read
 * through Numbers with per-position upper bounds, so each handler parses every argument first and
 * checks for errors once. Handlers read or change the board's chips, sensors, ports, Super I/O,
 * RTC, PCI config space, log and BMC, and print single bytes as "0xNN" lines.
 */
#include "control_commands.h"

#include <cstdio>
#include <span>

#include "bmc/hex_bytes.h"
#include "text_tokens.h"

namespace osm::boardsim {
namespace {

using Words = std::span<const std::string>;

// The text that "help" returns, one line per command family. "stop SENSOR" reaches sensorCommand,
// which sets that sensor's value to 0.0.
constexpr const char* kHelp =
    "peek smbus ADDR REG | poke smbus ADDR REG VALUE\n"
    "peek chip NAME REG [bank=N] | poke chip NAME REG VALUE [bank=N]\n"
    "peek port PORT | poke port PORT VALUE\n"
    "peek sio PORT LDN|global REG | poke sio PORT LDN|global REG VALUE\n"
    "peek rtc INDEX | poke rtc INDEX VALUE\n"
    "peek pci BUS DEV FN REG | poke pci BUS DEV FN REG VALUE\n"
    "set SENSOR VALUE|none | get SENSOR | stop SENSOR | sensors\n"
    "chip NAME on|off | chips\n"
    "board-number [N|none]\n"
    "log | log clear\n"
    "bmc option KEY VALUE | bmc raw NUMBER RAW | bmc states NUMBER WORD\n"
    "bmc sel-add HEX... | bmc sel-clear | bmc sdr | bmc sel | bmc fru OFFSET LENGTH\n"
    "bmc flash ADDRESS LENGTH | bmc watchdog | bmc counts\n";

// A failure carries its reason in text, and a success carries its output, which may be empty.
CommandResult failure(std::string why) { return {false, std::move(why)}; }
CommandResult success(std::string text = {}) { return {true, std::move(text)}; }

// Only the low byte is printed, so 0x1A5 gives "0xA5\n". The 8-byte buffer holds "0xFF\n" and its
// terminator.
std::string hexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X\n", value & 0xFF);
  return text;
}

// %g keeps six significant digits, so 1234.5678 prints as "1234.57" and 0.5 as "0.5".
std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Reads the command's words as bounded unsigned numbers by position and keeps one error message
// for the whole command.
class Numbers {
 public:
  explicit Numbers(Words words) : words_(words) {}
  // The word at `index` as a number up to max; records the first bad one.
  uint32_t at(size_t index, uint32_t max) {
    // An index past the last word sets the message to "missing argument", replacing any earlier
    // one.
    if (index >= words_.size()) {
      bad_ = "missing argument";
      return 0;
    }
    const auto value = parseUnsigned(words_[index], max);
    // Only the first unparsable word is named. For "peek smbus x y" the message is: bad number
    // "x".
    if (!value && bad_.empty()) bad_ = "bad number \"" + words_[index] + "\"";
    return value.value_or(0);
  }
  bool ok() const { return bad_.empty(); }
  const std::string& error() const { return bad_; }

 private:
  Words words_;
  std::string bad_;
};

// Optional trailing "bank=N".
bool bankOption(Words w, size_t index, int& bank) {
  bank = -1;
  if (w.size() <= index) return true;
  const auto value = optionValue(w[index], "bank");
  const auto number = value ? parseUnsigned(*value, 7) : std::nullopt;
  if (!number) return false;
  bank = static_cast<int>(*number);
  return true;
}

// A parse message is more precise than the generic one, so it takes precedence.
CommandResult wrongArguments(const Numbers& n) { return failure(n.ok() ? "wrong arguments" : n.error()); }

// peek smbus ADDR REG | poke smbus ADDR REG VALUE
CommandResult smbusAccess(Board& board, Words w, bool write) {
  Numbers n(w);
  const auto address = n.at(2, 0xFE);
  const auto reg = static_cast<uint8_t>(n.at(3, 255));
  const auto value = static_cast<uint8_t>(write ? n.at(4, 255) : 0);
  // All numbers are parsed before the word count is checked. A bad number is therefore reported
  // even when the count is also wrong.
  if (!n.ok() || w.size() != (write ? 5u : 4u)) return wrongArguments(n);
  for (const auto& [name, chip] : board.chips()) {
    const auto at = chip->smbusAddress();
    if (!at || (*at & 0xFE) != (address & 0xFE)) continue;
    if (!write) return success(hexByte(chip->peek(reg, -1)));
    chip->poke(reg, value, -1);
    return success();
  }
  return failure("no chip at SMBus address " + w[2]);
}

// peek chip NAME REG [bank=N] | poke chip NAME REG VALUE [bank=N]
CommandResult chipAccess(Board& board, Words w, bool write) {
  // The optional "bank=N" follows the fixed words: index 4 for peek and index 5 for poke. At most
  // one extra word is allowed.
  const size_t bankAt = write ? 5 : 4;
  if (w.size() < bankAt || w.size() > bankAt + 1) return failure("wrong arguments");
  // The chip is looked up before any number is parsed, so an unknown name is reported before a bad
  // register.
  SimChip* chip = board.chip(w[2]);
  if (!chip) return failure("no chip \"" + w[2] + "\"");
  Numbers n(w);
  const auto reg = static_cast<uint8_t>(n.at(3, 255));
  const auto value = static_cast<uint8_t>(write ? n.at(4, 255) : 0);
  int bank = -1;
  if (!n.ok()) return failure(n.error());
  if (!bankOption(w, bankAt, bank)) return failure("wrong arguments");
  if (!write) return success(hexByte(chip->peek(reg, bank)));
  chip->poke(reg, value, bank);
  return success();
}

// peek port PORT | poke port PORT VALUE
CommandResult portAccess(Board& board, Words w, bool write) {
  // The port may be any 16-bit value. Whichever of portOut and portIn runs, false means no unit
  // answers at that port.
  Numbers n(w);
  const auto port = static_cast<uint16_t>(n.at(2, 0xFFFF));
  const auto value = static_cast<uint8_t>(write ? n.at(3, 255) : 0);
  if (!n.ok() || w.size() != (write ? 4u : 3u)) return wrongArguments(n);
  uint8_t read = 0;
  if (write ? board.portOut(port, value) : board.portIn(port, read)) return success(write ? "" : hexByte(read));
  return failure("nothing answers at port " + w[2]);
}

// peek sio PORT LDN|global REG | poke sio PORT LDN|global REG VALUE
CommandResult sioAccess(Board& board, Words w, bool write) {
  // The word count is checked first, so every index read below exists.
  if (w.size() != (write ? 6u : 5u)) return failure("wrong arguments");
  Numbers n(w);
  SuperIo* sio = board.superIo(static_cast<uint16_t>(n.at(2, 0xFFFF)));
  std::optional<uint8_t> ldn;
  // The word "global" leaves ldn empty, which addresses the chip's global registers instead of a
  // logical device.
  if (w[3] != "global") ldn = static_cast<uint8_t>(n.at(3, 255));
  const auto reg = static_cast<uint8_t>(n.at(4, 255));
  const auto value = static_cast<uint8_t>(write ? n.at(5, 255) : 0);
  // Number errors are reported before a missing Super I/O at that port.
  if (!n.ok()) return failure(n.error());
  if (!sio) return failure("no superio at " + w[2]);
  // Both peek and poke report any refusal as a missing logical device.
  if (write) return sio->poke(ldn, reg, value) ? success() : failure("no logical device " + w[3]);
  const auto read = sio->peek(ldn, reg);
  return read ? success(hexByte(*read)) : failure("no logical device " + w[3]);
}

// peek rtc INDEX | poke rtc INDEX VALUE
CommandResult rtcAccess(Board& board, Words w, bool write) {
  // The RTC index is limited to 127. rtcByte returns a reference that is read for peek and
  // assigned for poke.
  Numbers n(w);
  const auto index = static_cast<uint8_t>(n.at(2, 127));
  const auto value = static_cast<uint8_t>(write ? n.at(3, 255) : 0);
  if (!n.ok() || w.size() != (write ? 4u : 3u)) return wrongArguments(n);
  if (!write) return success(hexByte(board.rtcByte(index)));
  board.rtcByte(index) = value;
  return success();
}

// peek pci BUS DEV FN REG | poke pci BUS DEV FN REG VALUE
CommandResult pciAccess(Board& board, Words w, bool write) {
  // Device is limited to 31, function to 7 and register to 255, and a poked value may use all 32
  // bits. Writes always report success; a read reports failure when no dword comes back.
  if (w.size() != (write ? 7u : 6u)) return failure("wrong arguments");
  Numbers n(w);
  const auto bus = static_cast<uint8_t>(n.at(2, 255)), device = static_cast<uint8_t>(n.at(3, 31));
  const auto function = static_cast<uint8_t>(n.at(4, 7)), reg = static_cast<uint8_t>(n.at(5, 255));
  const auto value = write ? n.at(6, UINT32_MAX) : 0;
  if (!n.ok()) return failure(n.error());
  if (write) {
    board.setPciDword(bus, device, function, reg, value);
    return success();
  }
  const auto read = board.pciDword(bus, device, function, reg);
  if (!read) return failure("no configuration dword there");
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X\n", *read);
  return success(text);
}

// Looks up the register space named by the second word in a table of access functions. Each
// function is called with the full word list and the write flag.
CommandResult registerAccess(Board& board, Words w, bool write) {
  using Access = CommandResult (*)(Board&, Words, bool);
  static const std::pair<std::string_view, Access> kSpaces[] = {
      {"smbus", smbusAccess}, {"chip", chipAccess}, {"port", portAccess},
      {"sio", sioAccess},     {"rtc", rtcAccess},   {"pci", pciAccess},
  };
  // With only the verb, the failure names it, for example "what to peek?".
  if (w.size() < 2) return failure("what to " + w[0] + "?");
  for (const auto& [space, access] : kSpaces)
    if (w[1] == space) return access(board, w, write);
  return failure("unknown register space \"" + w[1] + "\"");
}

// Prints the stored value or "none". When the chip's effective input differs from its pin input,
// it also prints the effective one converted by scale and offset. With scale 2, offset 1 and
// effective input 3, it appends "(now 7)".
std::string describeSensor(const Sensor& s) {
  std::string line = s.name + " = " + (s.value ? decimal(*s.value) : "none");
  const auto pin = s.chip->input(s.input);
  const auto now = s.chip->effectiveInput(s.input);
  if (pin && now && *now != *pin) line += " (now " + decimal(*now * s.scale + s.offset) + ")";
  return line + "\n";
}

// A sensor of the BMC's repository, named by its SDR ID string.
CommandResult bmcSensorCommand(SimBmc& bmc, Words w) {
  if (w[0] == "set") {
    const auto value = parseDouble(w[2]);
    if (!value) return failure("bad value \"" + w[2] + "\"");
    if (!bmc.setValue(w[1], *value)) return failure("no sensor \"" + w[1] + "\"");
    return success();
  }
  if (w[0] == "get") {
    const auto value = bmc.value(w[1]);
    if (!value) return failure("no sensor \"" + w[1] + "\"");
    return success(w[1] + " bmc " + decimal(*value) + "\n");
  }
  return failure("a BMC sensor can only be set or read");
}

// Prints one hexText line per row.
std::string hexLines(std::span<const std::vector<uint8_t>> rows) {
  std::string text;
  for (const auto& row : rows) text += hexText(row) + "\n";
  return text;
}

// Each subcommand checks its own word count. Any form that matches none of them, including a wrong
// count, ends in the generic "bmc what?" failure.
CommandResult bmcCommand(Board& board, Words w) {
  SimBmc* bmc = board.bmc();
  if (!bmc) return failure("this board has no BMC");
  if (w.size() < 2) return failure("bmc what? (try help)");
  Numbers n(w);
  const std::string& what = w[1];
  if (what == "option" && w.size() == 4) {
    const uint32_t value = n.at(3, UINT32_MAX);
    if (!n.ok()) return failure(n.error());
    return bmc->setOption(w[2], value) ? success() : failure("unknown bmc option \"" + w[2] + "\"");
  }
  if ((what == "raw" || what == "states") && w.size() == 4) {
    const auto number = static_cast<uint8_t>(n.at(2, 255));
    // A raw reading may be up to 0xFF. A states word is limited to 0x7FFF and then narrowed to 16
    // bits.
    const uint32_t value = n.at(3, what == "raw" ? 0xFF : 0x7FFF);
    if (!n.ok()) return failure(n.error());
    if (what == "raw") bmc->setRaw(number, static_cast<uint8_t>(value));
    else bmc->setStates(number, static_cast<uint16_t>(value));
    return success();
  }
  if (what == "sel-add") {
    const auto bytes = parseHexWords(w.subspan(2));
    // A SEL entry must be exactly 16 hex bytes. The reply is the number eventLog().add returns,
    // and the entry is stamped with bmc->now().
    if (!bytes || bytes->size() != 16) return failure("a SEL entry is 16 hex bytes");
    return success(std::to_string(bmc->eventLog().add(*bytes, bmc->now())) + "\n");
  }
  if (what == "sel-clear") {
    bmc->eventLog().clear(bmc->now());
    return success();
  }
  if (what == "sdr") return success(hexLines(bmc->repository().records()));
  if (what == "sel") {
    std::vector<std::vector<uint8_t>> rows;
    // Each entry is copied into a byte vector so that hexLines can print it.
    for (const auto& e : bmc->eventLog().entries()) rows.emplace_back(e.begin(), e.end());
    return success(hexLines(rows));
  }
  if ((what == "fru" || what == "flash") && w.size() == 4) {
    const uint32_t address = n.at(2, UINT32_MAX);
    // The length is limited to 0x100000. Flash reads get the address and length unchanged, while
    // FRU reads are clipped below.
    const uint32_t length = n.at(3, 0x100000);
    if (!n.ok()) return failure(n.error());
    if (what == "flash") return success(hexText(bmc->flash().read(address, length)) + "\n");
    const auto& fru = bmc->fru();
    // An offset equal to the FRU size is accepted and gives an empty line.
    if (address > fru.size()) return failure("offset past the FRU area");
    // With a 256-byte FRU area, offset 250 and length 16 print 6 bytes.
    const size_t count = std::min<size_t>(length, fru.size() - address);
    return success(hexText(std::span(fru).subspan(address, count)) + "\n");
  }
  if (what == "watchdog") {
    const BmcWatchdog& d = bmc->watchdog();
    return success("set=" + std::to_string(d.set) + " running=" + std::to_string(d.running) +
                   " expired=" + std::to_string(d.expired) + " countdown=" + std::to_string(d.initialCountdown) +
                   " remaining=" + std::to_string(d.remaining) + "\n");
  }
  if (what == "counts") {
    return success("records=" + std::to_string(bmc->repository().records().size()) +
                   " sel=" + std::to_string(bmc->eventLog().entries().size()) +
                   " update-mode=" + std::to_string(bmc->repository().inUpdateMode()) +
                   " erases=" + std::to_string(bmc->flash().erases()) +
                   " programs=" + std::to_string(bmc->flash().programs()) + "\n");
  }
  return failure("bmc what? (try help)");
}

// "sensors" ignores any further words. "set" needs exactly three words, and get and stop need
// exactly two.
CommandResult sensorCommand(Board& board, Words w) {
  if (w[0] == "sensors") {
    std::string text;
    for (const auto& s : board.sensors()) text += describeSensor(s);
    return success(text);
  }
  if (w.size() != (w[0] == "set" ? 3u : 2u)) return failure("wrong arguments");
  Sensor* s = board.sensor(w[1]);
  if (!s && board.bmc()) return bmcSensorCommand(*board.bmc(), w);
  if (!s) return failure("no sensor \"" + w[1] + "\"");
  if (w[0] == "get") return success(describeSensor(*s));
  // A stop keeps this 0.0, so it sets the sensor to zero.
  std::optional<double> value = 0.0;
  if (w[0] == "set") {
    // "none" clears the value. Any other word must parse as a number.
    value = w[2] == "none" ? std::nullopt : parseDouble(w[2]);
    if (!value && w[2] != "none") return failure("bad value \"" + w[2] + "\"");
  }
  board.setSensorValue(w[1], value);
  return success();
}

// "chips" lists each chip's name and model and marks those that do not answer. "chip NAME on|off"
// switches whether a chip answers.
CommandResult chipCommand(Board& board, Words w) {
  if (w[0] == "chips") {
    std::string text;
    for (const auto& [name, chip] : board.chips())
      text += name + " " + chip->model() + (chip->answering() ? "" : " (not answering)") + "\n";
    return success(text);
  }
  if (w.size() != 3 || (w[2] != "on" && w[2] != "off")) return failure("chip NAME on|off");
  SimChip* chip = board.chip(w[1]);
  if (!chip) return failure("no chip \"" + w[1] + "\"");
  chip->setAnswering(w[2] == "on");
  return success();
}

// With no argument, prints the current board number or "none". "none" clears the number, and
// anything else must parse as an unsigned number.
CommandResult boardNumberCommand(Board& board, Words w) {
  if (w.size() == 1)
    return success(board.boardNumber() ? std::to_string(*board.boardNumber()) + "\n" : "none\n");
  if (w.size() != 2) return failure("board-number [N|none]");
  if (w[1] == "none") {
    board.setBoardNumber(std::nullopt);
    return success();
  }
  const auto number = parseUnsigned(w[1]);
  if (!number) return failure("bad number \"" + w[1] + "\"");
  board.setBoardNumber(*number);
  return success();
}

// Prints the request log, including its count of dropped entries, or clears it with "log clear".
CommandResult logCommand(Board& board, Words w) {
  if (w.size() == 1) return success(board.log().dump());
  if (w.size() == 2 && w[1] == "clear") {
    board.log().clear();
    return success();
  }
  return failure("log | log clear");
}

}  // namespace

// The empty check is needed because every handler reads w[0] without checking.
CommandResult runCommand(Board& board, const std::vector<std::string>& words) {
  if (words.empty()) return failure("empty command");
  const Words w(words);
  const std::string& verb = w[0];
  if (verb == "help") return success(kHelp);
  if (verb == "peek" || verb == "poke") return registerAccess(board, w, verb == "poke");
  if (verb == "set" || verb == "get" || verb == "stop" || verb == "sensors") return sensorCommand(board, w);
  if (verb == "chip" || verb == "chips") return chipCommand(board, w);
  if (verb == "board-number") return boardNumberCommand(board, w);
  if (verb == "log") return logCommand(board, w);
  if (verb == "bmc") return bmcCommand(board, w);
  return failure("unknown command \"" + verb + "\" (try help)");
}

}  // namespace osm::boardsim
