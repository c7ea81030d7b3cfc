/*
 * Builds a Board from a line-oriented description. Each line is tokenized, and its first word
 * selects a BoardReader method, which checks the word count and numeric ranges and then calls
 * Board's building methods. Lines depend on earlier ones: a superio must come before the ldn,
 * sioreg and chip options that name its port; a chip before its reg and sensor lines; a port
 * before a gate that uses it; and bmc (with fru-size) before sdr, sel and fru lines. The first
 * failing line stops reading, and the partly built board is destroyed.
 */
#include "board_file.h"

#include <fstream>
#include <span>

#include "chips/chip_factory.h"
#include "bmc/hex_bytes.h"
#include "chips/lpc_window.h"
#include "text_tokens.h"

namespace osm::boardsim {
namespace {

using Words = std::span<const std::string>;

// One row per model: the identification byte or bytes written into the chip-id register(s), and
// the configuration entry key. A custom superio line builds one of these with an empty model name.
struct ModelKey {
  std::string_view model;
  uint8_t id;
  std::optional<uint8_t> id2;
  SioKey key;
};
// Super-I/O chips by model: identification byte(s) and entry key.
constexpr ModelKey kSuperIoModels[] = {
    {"W83627HF", 0x52, std::nullopt, SioKey::Winbond},
    {"IT8712", 0x87, 0x12, SioKey::Ite},
    {"PC87417", 0xEE, std::nullopt, SioKey::None},
    {"PC87366", 0xE9, std::nullopt, SioKey::None},
};

class BoardReader {
 public:
  explicit BoardReader(Board& board) : board_(board) {}

  bool line(Words words, std::string& error);

 private:
  bool boardNumber(Words w, std::string& error);
  bool pci(Words w, std::string& error);
  bool rtc(Words w, std::string& error);
  bool port(Words w, std::string& error);
  bool superIo(Words w, std::string& error);
  bool logicalDevice(Words w, std::string& error);
  bool sioRegister(Words w, std::string& error);
  bool chip(Words w, std::string& error);
  bool chipOption(SimChip& chip, std::string_view option, std::string& error);
  bool chipRegister(Words w, std::string& error);
  bool sensor(Words w, std::string& error);
  bool bmc(Words w, std::string& error);
  bool bmcContent(Words w, std::string& error);
  SuperIo* sioAt(std::string_view word, std::string& error);

  Board& board_;
};

// Stores the message and returns false, so a caller can end with `return fail(...)`.
bool fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// The bounds are inclusive and count the verb too. w[0] always exists, because lines without words
// never reach a reader method.
bool want(Words w, size_t minimum, size_t maximum, std::string& error) {
  if (w.size() >= minimum && w.size() <= maximum) return true;
  return fail(error, "wrong number of words for \"" + w[0] + "\"");
}

// Each caller passes a maximum that fits T, so the narrowing cast keeps the parsed value.
template <typename T>
bool number(std::string_view word, uint32_t max, T& out, std::string& error) {
  const auto value = parseUnsigned(word, max);
  if (!value) return fail(error, "bad number \"" + std::string(word) + "\"");
  out = static_cast<T>(*value);
  return true;
}

// Verbs are matched exactly. sdr, sel and fru share one handler.
bool BoardReader::line(Words w, std::string& error) {
  const std::string& verb = w[0];
  if (verb == "board-number") return boardNumber(w, error);
  if (verb == "pci") return pci(w, error);
  if (verb == "rtc") return rtc(w, error);
  if (verb == "port") return port(w, error);
  if (verb == "superio") return superIo(w, error);
  if (verb == "ldn") return logicalDevice(w, error);
  if (verb == "sioreg") return sioRegister(w, error);
  if (verb == "chip") return chip(w, error);
  if (verb == "reg") return chipRegister(w, error);
  if (verb == "sensor") return sensor(w, error);
  if (verb == "bmc") return bmc(w, error);
  if (verb == "sdr" || verb == "sel" || verb == "fru") return bmcContent(w, error);
  return fail(error, "unknown keyword \"" + verb + "\"");
}

bool BoardReader::boardNumber(Words w, std::string& error) {
  if (!want(w, 2, 2, error)) return false;
  // "none" clears the number, so QueryBoardNumber then fails.
  if (w[1] == "none") {
    board_.setBoardNumber(std::nullopt);
    return true;
  }
  uint32_t value = 0;
  if (!number(w[1], UINT32_MAX, value, error)) return false;
  board_.setBoardNumber(value);
  return true;
}

bool BoardReader::pci(Words w, std::string& error) {
  uint8_t bus = 0, device = 0, function = 0, reg = 0;
  uint32_t value = 0;
  // Device is limited to 0..31 and function to 0..7. Any register byte is accepted; setPciDword
  // aligns it to its dword.
  if (!want(w, 6, 6, error) || !number(w[1], 255, bus, error) || !number(w[2], 31, device, error) ||
      !number(w[3], 7, function, error) || !number(w[4], 255, reg, error) || !number(w[5], UINT32_MAX, value, error))
    return false;
  board_.setPciDword(bus, device, function, reg, value);
  return true;
}

bool BoardReader::rtc(Words w, std::string& error) {
  uint8_t index = 0, value = 0;
  // The index is limited to 127, matching the 128 bytes of clock memory.
  if (!want(w, 3, 3, error) || !number(w[1], 127, index, error) || !number(w[2], 255, value, error)) return false;
  board_.rtcByte(index) = value;
  return true;
}

bool BoardReader::port(Words w, std::string& error) {
  uint16_t port = 0;
  uint8_t value = 0;
  if (!want(w, 3, 3, error) || !number(w[1], 0xFFFF, port, error) || !number(w[2], 255, value, error)) return false;
  board_.setPlainPort(port, value);
  return true;
}

SuperIo* BoardReader::sioAt(std::string_view word, std::string& error) {
  uint16_t port = 0;
  if (!number(word, 0xFFFF, port, error)) return nullptr;
  SuperIo* sio = board_.superIo(port);
  if (!sio) fail(error, "no superio at " + std::string(word));
  return sio;
}

bool BoardReader::superIo(Words w, std::string& error) {
  // superio PORT MODEL | superio PORT id=ID [id2=ID] key=winbond|ite|none
  uint16_t port = 0;
  // The limit 0xFFFE leaves room for the data port at index + 1, and the index port must be even.
  if (!want(w, 3, 5, error) || !number(w[1], 0xFFFE, port, error)) return false;
  if (port & 1) return fail(error, "a superio index port is even");
  // A second chip on the same port would replace the first, which the chips
  // and logical devices read before still point into.
  if (board_.superIo(port)) return fail(error, "a superio at " + std::string(w[1]) + " is already described");
  std::optional<ModelKey> chosen;
  // An exact model name wins. Otherwise every word from the third on must be id=, id2= or key=,
  // and an id left unset stays 0.
  for (const auto& model : kSuperIoModels)
    if (model.model == w[2]) chosen = model;
  if (!chosen) {
    ModelKey custom{"", 0, std::nullopt, SioKey::None};
    for (const auto& word : w.subspan(2)) {
      if (auto v = optionValue(word, "id")) {
        if (!number(*v, 255, custom.id, error)) return false;
      } else if (auto v2 = optionValue(word, "id2")) {
        uint8_t second = 0;
        if (!number(*v2, 255, second, error)) return false;
        custom.id2 = second;
      } else if (auto k = optionValue(word, "key")) {
        const auto key = sioKeyFromName(*k);
        if (!key) return fail(error, "unknown key \"" + std::string(*k) + "\"");
        custom.key = *key;
      } else {
        return fail(error, "unknown superio model or option \"" + word + "\"");
      }
    }
    chosen = custom;
  }
  SuperIo* sio = board_.addSuperIo(port, chosen->key);
  // The chip id goes into the global configuration space (no logical device), and the second id
  // byte into the register after it.
  sio->poke(std::nullopt, SuperIo::kChipId, chosen->id);
  if (chosen->id2) sio->poke(std::nullopt, SuperIo::kChipId + 1, *chosen->id2);
  // Only the named W83627HF model gets the watchdog; the custom form never does.
  if (chosen->model == "W83627HF") sio->enableW83627hfWatchdog();
  return true;
}

bool BoardReader::logicalDevice(Words w, std::string& error) {
  // ldn SIOPORT LDN [base=B] [active=0|1]
  uint8_t ldn = 0;
  if (!want(w, 3, 5, error)) return false;
  SuperIo* sio = sioAt(w[1], error);
  if (!sio || !number(w[2], 255, ldn, error)) return false;
  // The device is created before the options are read, so the base and active pokes have a target.
  // Example: base=0x290 writes 0x02 high and 0x90 low.
  sio->addLogicalDevice(ldn);
  for (const auto& word : w.subspan(3)) {
    if (auto base = optionValue(word, "base")) {
      uint16_t value = 0;
      if (!number(*base, 0xFFFF, value, error)) return false;
      sio->poke(ldn, SuperIo::kBaseHigh, static_cast<uint8_t>(value >> 8));
      sio->poke(ldn, SuperIo::kBaseLow, static_cast<uint8_t>(value));
    } else if (auto active = optionValue(word, "active")) {
      uint8_t value = 0;
      if (!number(*active, 1, value, error)) return false;
      sio->poke(ldn, SuperIo::kActivate, value);
    } else {
      return fail(error, "unknown ldn option \"" + word + "\"");
    }
  }
  return true;
}

bool BoardReader::sioRegister(Words w, std::string& error) {
  // sioreg SIOPORT LDN|global REG VALUE
  if (!want(w, 5, 5, error)) return false;
  SuperIo* sio = sioAt(w[1], error);
  if (!sio) return false;
  std::optional<uint8_t> ldn;
  // "global" writes the global space; a number also creates that logical device.
  if (w[2] != "global") {
    uint8_t value = 0;
    if (!number(w[2], 255, value, error)) return false;
    ldn = value;
    sio->addLogicalDevice(value);
  }
  uint8_t reg = 0, value = 0;
  if (!number(w[3], 255, reg, error) || !number(w[4], 255, value, error)) return false;
  sio->poke(ldn, reg, value);
  return true;
}

bool BoardReader::chipOption(SimChip& chip, std::string_view option, std::string& error) {
  if (auto v = optionValue(option, "smbus")) {
    uint8_t address = 0;
    // Takes the 8-bit address form. Board lookups ignore bit 0.
    if (!number(*v, 0xFE, address, error)) return false;
    chip.setSmbusAddress(address);
    return true;
  }
  if (auto v = optionValue(option, "lpc")) {
    PortUnit* window = chip.lpcWindow();
    if (!window) return fail(error, chip.model() + " has no LPC window");
    // "sio:PORT" maps the window at the base of the chip's own LPC logical device on that
    // Super-I/O; a number maps it at a fixed base.
    if (v->starts_with("sio:")) {
      SuperIo* sio = sioAt(v->substr(4), error);
      if (!sio) return false;
      if (!chip.lpcLogicalDevice()) return fail(error, chip.model() + " has no logical device for its window");
      board_.mapPorts(window, sio, *chip.lpcLogicalDevice(), LpcWindow::kSpan);
      return true;
    }
    uint16_t base = 0;
    if (!number(*v, 0xFFF8, base, error)) return false;
    board_.mapPorts(window, base, LpcWindow::kSpan);
    return true;
  }
  if (auto v = optionValue(option, "sio")) {
    SuperIo* sio = sioAt(*v, error);
    if (!sio) return false;
    const auto units = chip.superIoUnits();
    if (units.empty()) return fail(error, chip.model() + " has no Super-I/O units");
    // Each Super-I/O unit is mapped at its own logical device with its own span.
    for (const auto& slot : units) board_.mapPorts(slot.unit, sio, slot.ldn, slot.span);
    return true;
  }
  if (auto v = optionValue(option, "gate")) {
    // gate=PORT:MASK:VALUE
    const std::string text(*v);
    // Splits at the first and last colon, so exactly three fields are expected. Extra colons end
    // up in the mask text and fail as a bad number.
    const auto first = text.find(':'), second = text.rfind(':');
    uint16_t port = 0;
    uint8_t mask = 0, value = 0;
    if (first == std::string::npos || first == second) return fail(error, "gate wants PORT:MASK:VALUE");
    if (!number(text.substr(0, first), 0xFFFF, port, error) ||
        !number(text.substr(first + 1, second - first - 1), 255, mask, error) ||
        !number(text.substr(second + 1), 255, value, error))
      return false;
    // The gate port must be a plain port declared on an earlier line.
    if (!board_.hasPlainPort(port)) return fail(error, "gate port " + text.substr(0, first) + " is not a board port");
    chip.setGate(port, mask, value);
    return true;
  }
  // Any other KEY=VALUE goes to the chip's own options. A word without '=', or a key the chip
  // rejects, ends in the error below.
  const auto equals = option.find('=');
  if (equals != std::string_view::npos) {
    uint32_t value = 0;
    if (!number(option.substr(equals + 1), UINT32_MAX, value, error)) return false;
    if (chip.setOption(option.substr(0, equals), value)) return true;
  }
  return fail(error, "unknown chip option \"" + std::string(option) + "\"");
}

bool BoardReader::chip(Words w, std::string& error) {
  // chip NAME MODEL [options...]
  if (!want(w, 3, 8, error)) return false;
  auto made = makeChip(w[2]);
  if (!made) return fail(error, "unknown chip model \"" + w[2] + "\"");
  SimChip* chip = board_.addChip(w[1], std::move(made));
  if (!chip) return fail(error, "chip \"" + w[1] + "\" defined twice");
  for (const auto& option : w.subspan(3))
    if (!chipOption(*chip, option, error)) return false;
  return true;
}

bool BoardReader::chipRegister(Words w, std::string& error) {
  // reg CHIP REG VALUE [bank=N]
  if (!want(w, 4, 5, error)) return false;
  SimChip* chip = board_.chip(w[1]);
  if (!chip) return fail(error, "no chip \"" + w[1] + "\"");
  uint8_t reg = 0, value = 0;
  // -1 stands for a line without a bank= word; otherwise the bank is 0..7.
  int bank = -1;
  if (!number(w[2], 255, reg, error) || !number(w[3], 255, value, error)) return false;
  if (w.size() == 5) {
    const auto b = optionValue(w[4], "bank");
    // A fifth word that is not a valid bank= fails here.
    if (!b || !number(*b, 7, bank, error)) return fail(error, "reg wants bank=N last");
  }
  chip->poke(reg, value, bank);
  return true;
}

bool BoardReader::sensor(Words w, std::string& error) {
  // sensor NAME CHIP INPUT VALUE|none [scale=S] [offset=O]
  if (!want(w, 5, 7, error)) return false;
  Sensor s;
  s.name = w[1];
  s.chipName = w[2];
  SimChip* chip = board_.chip(w[2]);
  if (!chip) return fail(error, "no chip \"" + w[2] + "\"");
  const auto input = chip->inputIndex(w[3]);
  if (!input) return fail(error, chip->model() + " has no input \"" + w[3] + "\"");
  s.input = *input;
  if (w[4] != "none") {
    s.value = parseDouble(w[4]);
    if (!s.value) return fail(error, "bad value \"" + w[4] + "\"");
  }
  for (const auto& word : w.subspan(5)) {
    std::optional<double> parsed;
    if (auto v = optionValue(word, "scale")) {
      parsed = parseDouble(*v);
      // A scale of 0 is rejected because setSensorValue divides by it. Clearing `parsed` marks the
      // word bad, as does any word other than scale= or offset=.
      if (parsed && *parsed != 0) s.scale = *parsed;
      else parsed.reset();
    } else if (auto o = optionValue(word, "offset")) {
      parsed = parseDouble(*o);
      if (parsed) s.offset = *parsed;
    }
    if (!parsed) return fail(error, "bad sensor option \"" + word + "\"");
  }
  // addSensor also rejects a duplicate name and pushes the value to the chip pin.
  return board_.addSensor(std::move(s), error);
}

bool BoardReader::bmc(Words w, std::string& error) {
  // bmc [KEY=VALUE ...]
  SimBmc* bmc = board_.addBmc();
  for (const auto& option : w.subspan(1)) {
    const auto equals = option.find('=');
    uint32_t value = 0;
    if (equals == std::string::npos) return fail(error, "bmc wants KEY=VALUE options");
    if (!number(std::string_view(option).substr(equals + 1), UINT32_MAX, value, error)) return false;
    if (!bmc->setOption(std::string_view(option).substr(0, equals), value))
      return fail(error, "unknown bmc option \"" + option + "\"");
  }
  return true;
}

bool BoardReader::bmcContent(Words w, std::string& error) {
  // sdr HEX... | sel HEX... | fru OFFSET HEX...
  SimBmc* bmc = board_.bmc();
  if (!bmc) return fail(error, "\"" + w[0] + "\" before \"bmc\"");
  const bool fru = w[0] == "fru";
  // fru needs an offset and at least one hex word; sdr and sel need at least one hex word.
  if (!want(w, fru ? 3 : 2, 1000, error)) return false;
  const auto bytes = parseHexWords(w.subspan(fru ? 2 : 1));
  if (!bytes) return fail(error, "bad hex bytes");
  if (w[0] == "sdr") {
    // Byte 4 counts the bytes after the 5-byte header; for example, byte 4 = 0x10 means 21 bytes
    // in all.
    if (bytes->size() < 5 || bytes->size() != 5u + (*bytes)[4]) return fail(error, "record length byte disagrees");
    bmc->repository().add(*bytes);
  } else if (w[0] == "sel") {
    if (bytes->size() != 16) return fail(error, "a SEL entry is 16 bytes");
    // The entry is added with the BMC's current time from now().
    bmc->eventLog().add(*bytes, bmc->now());
  } else {
    uint16_t offset = 0;
    if (!number(w[1], 0xFFFF, offset, error)) return false;
    // The FRU area's size comes from the fru-size option, which must appear on an earlier bmc
    // line.
    if (offset + bytes->size() > bmc->fru().size()) return fail(error, "FRU bytes past the area (fru-size)");
    std::copy(bytes->begin(), bytes->end(), bmc->fru().begin() + offset);
  }
  return true;
}

}  // namespace

std::unique_ptr<Board> readBoard(std::istream& in, std::string& error) {
  auto board = std::make_unique<Board>();
  BoardReader reader(*board);
  std::string text;
  // Line numbers start at 1, and lines with no words are skipped.
  for (int lineNumber = 1; std::getline(in, text); ++lineNumber) {
    const auto words = tokenize(text);
    std::string why;
    // tokenize gives no result when a quote is left open.
    if (!words) {
      why = "unclosed quote";
    } else if (words->empty() || reader.line(*words, why)) {
      continue;
    }
    error = "line " + std::to_string(lineNumber) + ": " + why;
    return nullptr;
  }
  return board;
}

std::unique_ptr<Board> readBoardFile(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return nullptr;
  }
  auto board = readBoard(in, error);
  // Prefixes the path, so the message reads "path: line N: reason".
  if (!board) error = path + ": " + error;
  return board;
}

}  // namespace osm::boardsim
