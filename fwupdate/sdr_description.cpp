/*
 * Parses one SDR record from description text. Lines are skipped until "_SDR", then "_SDR_TYPE",
 * then a "_REC_LEN" line whose value gives the length. Every line after that is a data line whose
 * bytes accumulate until the length is reached.
 */
#include "sdr_description.h"

#include "description_text.h"

namespace osm::fwburn {
namespace {

constexpr std::string_view kRecordStart = "_SDR";
constexpr std::string_view kRecordType = "_SDR_TYPE";
constexpr std::string_view kRecordLength = "_REC_LEN";
constexpr size_t kMaxRecord = 127;

// The bytes after the keyword and one separator, big-endian, each below 80h.
std::optional<size_t> recordLength(std::string_view line) {
  // At least one character must follow the keyword and its separator.
  if (line.size() <= kRecordLength.size() + 1) return std::nullopt;
  const auto bytes = dataLineBytes(line.substr(kRecordLength.size() + 1));
  if (!bytes || bytes->empty()) return std::nullopt;
  size_t length = 0;
  for (uint8_t b : *bytes) {
    if (b >= 0x80) return std::nullopt;
    // Bytes are read big-endian. For example, 00 7F gives 127, while 01 00 reaches 256 and is
    // refused by the check below.
    length = (length << 8) | b;
    // Checking after each byte keeps length bounded whatever the number of bytes.
    if (length > kMaxRecord) return std::nullopt;
  }
  if (length == 0) return std::nullopt;
  return length;
}

}  // namespace

SdrDescription parseSdrDescription(std::string_view text) {
  enum class Expect { Start, Type, Length, Data } expect = Expect::Start;
  DescriptionLines lines(text);
  SdrDescription out;
  size_t length = 0;
  while (const auto line = lines.next()) {
    switch (expect) {
      case Expect::Start:
        // Lines that are not the expected keyword are ignored in the first three states.
        if (isKeyword(*line, kRecordStart)) expect = Expect::Type;
        break;
      case Expect::Type:
        if (isKeyword(*line, kRecordType)) expect = Expect::Length;
        break;
      case Expect::Length:
        if (isKeyword(*line, kRecordLength)) {
          const auto parsed = recordLength(*line);
          if (!parsed) return {SdrDescriptionOutcome::Malformed, {}};
          length = *parsed;
          expect = Expect::Data;
        }
        break;
      case Expect::Data: {
        const auto bytes = dataLineBytes(*line);
        if (!bytes) return {SdrDescriptionOutcome::Malformed, {}};
        out.record.insert(out.record.end(), bytes->begin(), bytes->end());
        if (out.record.size() >= length) {
          // Bytes past the record's length in its last data line are dropped.
          out.record.resize(length);
          out.outcome = SdrDescriptionOutcome::Record;
          return out;
        }
        break;
      }
    }
  }
  // The text ended before the record was complete, so nothing is returned and the outcome stays
  // Incomplete.
  out.record.clear();
  return out;
}

}  // namespace osm::fwburn
