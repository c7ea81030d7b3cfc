/*
 * Reads the board section line by line with a state machine. Lines are skipped until "<KSM>" and
 * then "<MB>", after which board tags are taken until "</MB>" ends the read. A "<HWM>" block opens
 * a chip header: "<ID>" is held pending until "<MODEL>" creates the chip, and parameter tags then
 * go to the most recently appended chip until "</HWM>". Tags match at the start of a trimmed line,
 * ignoring case, and blank lines are skipped. configurationModelMatches is a separate scan that
 * ignores sections.
 */
#include "board_section_reader.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "chip_parameter_keys.h"
#include "config_line_reader.h"
#include "text_util.h"

namespace osm::hw {
namespace {

enum class State { BeforeKsm, BeforeMb, Board, ChipHeader, ChipParameters, Done };

// "<KEY>" lines accepted inside a chip block.
constexpr std::array<std::string_view, 8> kParameterTags = {"<SLVADD>", "<VCCFLAG>", "<LPCADD>", "<DIODE>",
                                                            "<CLK>",    "<IDXREG>",  "<BOARD>",  "<SPNUM>"};

// The value after a tag, when the line begins with it (ignoring case).
std::optional<std::string_view> tagValue(std::string_view line, std::string_view tag) {
  // The value is the rest of the line after the tag, with no further trimming, e.g. "<SB>ICH5"
  // gives "ICH5".
  if (!startsWithIgnoringCase(line, tag)) return std::nullopt;
  return line.substr(tag.size());
}

void passParameter(HwMonitor& chip, std::string_view tag, std::string_view value) {
  // Strips the angle brackets, so "<CLK>" is looked up as "CLK".
  const auto key = findChipParameterKey(tag.substr(1, tag.size() - 2));
  if (!key) return;
  const auto number = static_cast<uint32_t>(parseDecimal(value));
  // Byte keys keep only the low 8 bits, e.g. 300 becomes 44.
  chip.SetParam(key->name, key->width == ParamWidth::Byte ? (number & 0xFFu) : number);
}

class BoardSectionReader {
 public:
  BoardSectionReader(const ChipSource& chips) : chips_(chips), board_(std::make_unique<BoardConfig>()) {}

  std::unique_ptr<BoardConfig> read(std::string_view text) {
    ConfigLineReader lines(text);
    while (state_ != State::Done) {
      const auto line = lines.nextTrimmed();
      // Text that runs out before "</MB>" still returns the board built so far.
      if (!line) break;
      if (!line->empty()) take(*line);
    }
    // The board is moved out, so one reader yields one board.
    return std::move(board_);
  }

 private:
  void take(std::string_view line) {
    switch (state_) {
      case State::BeforeKsm:
        if (startsWithIgnoringCase(line, "<KSM>")) state_ = State::BeforeMb;
        break;
      case State::BeforeMb:
        if (startsWithIgnoringCase(line, "<MB>")) state_ = State::Board;
        break;
      case State::Board:
        takeBoardLine(line);
        break;
      case State::ChipHeader:
        takeChipHeaderLine(line);
        break;
      case State::ChipParameters:
        takeChipParameterLine(line);
        break;
      case State::Done:
        break;
    }
  }

  void takeBoardLine(std::string_view line) {
    if (auto value = tagValue(line, "<MODEL>")) {
      board_->model = std::string(*value);
    } else if (auto value = tagValue(line, "<SB>")) {
      board_->southBridge = std::string(*value);
    } else if (tagValue(line, "<HWM>")) {
      state_ = State::ChipHeader;
    } else if (tagValue(line, "</MB>")) {
      state_ = State::Done;
    } else if (auto value = tagValue(line, "<WD>")) {
      // "<WD>" may come before or after the chip blocks; the watchdog is selected by name through
      // the ChipSource callback.
      board_->selectWatchdog(*value, chips_.selectWatchdog);
    }
  }

  void takeChipHeaderLine(std::string_view line) {
    if (auto value = tagValue(line, "<ID>")) {
      // A later "<ID>" before "<MODEL>" replaces the earlier one.
      pendingId_ = std::string(*value);
    } else if (auto value = tagValue(line, "<MODEL>")) {
      auto chip = chips_.createChip ? chips_.createChip(*value) : nullptr;
      // An unknown model or a full board leaves the state in ChipHeader, so parameter lines are
      // ignored until "</HWM>". The pending id stays for a later "<MODEL>" in the same block.
      if (!chip || board_->chipCount() >= BoardConfig::kMaxChips) return;
      // The exchange clears the pending id, so each id is used only once.
      if (pendingId_) chip->setId(*std::exchange(pendingId_, std::nullopt));
      board_->appendChip(std::move(chip));
      // From here on, "<ID>" and "<MODEL>" lines in this block are not recognised; only parameter
      // tags and "</HWM>" are.
      state_ = State::ChipParameters;
    } else if (tagValue(line, "</HWM>")) {
      // An id whose chip was never created does not carry into the next block.
      pendingId_.reset();
      state_ = State::Board;
    }
  }

  void takeChipParameterLine(std::string_view line) {
    if (tagValue(line, "</HWM>")) {
      state_ = State::Board;
      return;
    }
    for (const auto tag : kParameterTags) {
      if (auto value = tagValue(line, tag)) {
        // lastChip exists here because ChipParameters is entered only right after appendChip.
        passParameter(*board_->lastChip(), tag, *value);
        return;
      }
    }
  }

  const ChipSource& chips_;
  std::unique_ptr<BoardConfig> board_;
  State state_ = State::BeforeKsm;
  std::optional<std::string> pendingId_;
};

}  // namespace

std::unique_ptr<BoardConfig> readBoardSection(std::string_view text, const ChipSource& chips) {
  return BoardSectionReader(chips).read(text);
}

bool configurationModelMatches(std::string_view text, std::string_view model) {
  ConfigLineReader lines(text);
  while (const auto line = lines.nextTrimmed()) {
    // The first "<MODEL>" line decides, whatever section it is in, including a chip's model line
    // inside "<HWM>".
    if (auto value = tagValue(*line, "<MODEL>")) return equalsIgnoringCase(*value, model);
  }
  return false;
}

}  // namespace osm::hw
