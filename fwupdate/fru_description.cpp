/*
 * Parses a FRU description into a FruDescription and builds a FRU image from it.
 * parseFruDescription collects data-line bytes under each section keyword. At the next later
 * keyword, or at the end of the text, applySection turns those bytes into header values, raw
 * internal-use bytes, info areas through readInfoArea, or a multirecord list through
 * readMultiRecords. buildFruImage runs the other way. It lays out the common header, then the
 * internal-use, chassis, board, product and multirecord areas in that order, each with new lengths
 * and checksums. It records every area's offset in the header before the header checksum is
 * computed last.
 */
#include "fru_description.h"

#include <algorithm>
#include <array>
#include <span>

#include "description_text.h"
#include "ipmi/fru_layout.h"

namespace osm::fwburn {
namespace {

namespace fru = ipmi::fru;

// Enumerator values index kSectionKeywords, and parseFruDescription accepts only a keyword whose
// value is above the current section's, so this order is the order of sections in a description.
enum Section : size_t { kCommon, kInternal, kChassis, kBoard, kProduct, kMultiRecord, kSectionCount };
constexpr std::array<std::string_view, kSectionCount> kSectionKeywords = {
    "_SEE_COMMON", "_SEE_INTERNAL", "_SEE_CHASSIS", "_SEE_BOARD", "_SEE_PRODUCT", "_SEE_MULTIREC"};

// Fixed fields are read by count, not by marker, so a missing one is kept as an empty entry and
// the fields after it keep their positions.
constexpr size_t kChassisFixedFields = 2;  // part number, serial number
constexpr size_t kBoardFixedFields = 5;    // manufacturer, product name, serial, part number, FRU file ID
constexpr size_t kProductFixedFields = 7;  // manufacturer, name, part/model, version, serial, asset tag, file ID
// The largest info area, since its length byte counts kMultiple units up to 0xFF; infoAreaBytes
// refuses anything bigger.
constexpr size_t kMaxAreaBytes = 0xFF * fru::kMultiple;

// Reads bytes from a section's data, never past its end.
class SectionReader {
 public:
  explicit SectionReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool atEnd() const { return at_ >= bytes_.size(); }
  uint8_t peek() const { return atEnd() ? 0 : bytes_[at_]; }
  std::vector<uint8_t> take(size_t count) {
    // Clamps to the bytes left, so asking past the end returns fewer bytes. For example, with 10
    // bytes and at_ 8, take(5) returns 2. The inner min keeps the subtraction from wrapping.
    count = std::min(count, bytes_.size() - std::min(at_, bytes_.size()));
    std::vector<uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                             bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
    at_ += count;
    return out;
  }
  // A type/length byte and the bytes it counts (cut at the section's end).
  FieldBytes field() {
    // at(0) throws on an empty take, so callers check atEnd before calling field.
    const size_t length = fru::fieldLength(take(1).at(0));
    return take(length);
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// Skips the two leading bytes and copies fixedBytes of fixed data. It then reads fixedFields
// type/length fields and any custom fields up to the end marker. The checksum and padding after
// the marker are never read, because buildFruImage recomputes them.
InfoArea readInfoArea(std::span<const uint8_t> bytes, size_t fixedBytes, size_t fixedFields) {
  SectionReader reader(bytes);
  reader.take(2);  // format version and length are made anew
  InfoArea area;
  area.fixed = reader.take(fixedBytes);
  // Zero-pads a short section so infoAreaBytes always writes exactly fixedBytes fixed bytes.
  area.fixed.resize(fixedBytes, 0);
  // A fixed field missing before the end marker (or the section's end) stays, empty.
  for (size_t i = 0; i < fixedFields; ++i) {
    const bool present = !reader.atEnd() && reader.peek() != fru::kEndOfFields;
    area.fields.push_back(present ? reader.field() : FieldBytes{});
  }
  while (!reader.atEnd() && reader.peek() != fru::kEndOfFields) area.fields.push_back(reader.field());
  return area;
}

// Reads header-plus-data records until a header is cut short, the section ends, or a record has
// the end-of-list bit. Checksums in the input are not checked. Only the low four format bits are
// kept, because multiRecordBytes sets end-of-list again from position.
std::vector<MultiRecord> readMultiRecords(std::span<const uint8_t> bytes) {
  namespace m = fru::multirecord;
  SectionReader reader(bytes);
  std::vector<MultiRecord> records;
  while (!reader.atEnd()) {
    const auto header = reader.take(m::kHeaderSize);
    if (header.size() < m::kHeaderSize) break;
    // The data may be shorter than the header's length byte when the section ends first.
    MultiRecord record{header[m::kType], static_cast<uint8_t>(header[m::kFormat] & 0x0F), reader.take(header[m::kLength])};
    records.push_back(std::move(record));
    if (header[m::kFormat] & m::kEndOfList) break;
  }
  return records;
}

void applySection(FruDescription& out, Section section, const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 2) return;  // a section with fewer than 2 bytes is ignored
  switch (section) {
    case kCommon:
      out.formatVersion = bytes[fru::common::kFormat];
      // The pad byte is kept only when present and is written back unchanged by buildFruImage.
      out.headerByte6 = bytes.size() > fru::common::kPad ? bytes[fru::common::kPad] : 0;
      break;
    case kInternal: out.internalUse = bytes; break;
    // The fixed byte counts 1, 4 and 1 match the fixed parts noted on InfoArea: chassis type;
    // language and date; language.
    case kChassis: out.chassis = readInfoArea(bytes, 1, kChassisFixedFields); break;
    case kBoard: out.board = readInfoArea(bytes, 4, kBoardFixedFields); break;
    case kProduct: out.product = readInfoArea(bytes, 1, kProductFixedFields); break;
    case kMultiRecord: out.multiRecords = readMultiRecords(bytes); break;
    case kSectionCount: break;
  }
}

std::optional<Section> sectionKeyword(std::string_view line) {
  for (size_t i = 0; i < kSectionCount; ++i)
    if (isKeyword(line, kSectionKeywords[i])) return static_cast<Section>(i);
  return std::nullopt;
}

// Appends zeros until size plus less is a multiple. less leaves room for bytes added afterwards.
// For example, 13 bytes padded to 8 with less 1 gives 15, and the checksum then makes 16.
void padTo(std::vector<uint8_t>& bytes, size_t multiple, size_t less = 0) {
  while ((bytes.size() + less) % multiple != 0) bytes.push_back(0);
}

std::optional<std::vector<uint8_t>> infoAreaBytes(const InfoArea& area) {
  std::vector<uint8_t> bytes{fru::kFormatVersion, 0};
  bytes.insert(bytes.end(), area.fixed.begin(), area.fixed.end());
  for (const FieldBytes& field : area.fields) {
    // Every field is written as ASCII type/length with its length capped at kFieldLengthMask, and
    // longer data is cut to that length.
    bytes.push_back(static_cast<uint8_t>(fru::kTypeLengthAscii | std::min<size_t>(field.size(), fru::kFieldLengthMask)));
    bytes.insert(bytes.end(), field.begin(), field.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(field.size(), fru::kFieldLengthMask)));
  }
  bytes.push_back(fru::kEndOfFields);
  padTo(bytes, fru::kMultiple, 1);
  // The + 1 counts the checksum byte appended below.
  if (bytes.size() + 1 > kMaxAreaBytes) return std::nullopt;
  bytes[fru::area::kLength] = static_cast<uint8_t>((bytes.size() + 1) / fru::kMultiple);
  // The checksum covers every byte before it, including the length byte just set.
  bytes.push_back(fru::zeroSumChecksum(bytes));
  return bytes;
}

// Caps each record's data at 255 bytes and sets end-of-list only on the last record. The record
// checksum covers the data, and the header checksum covers the header bytes before it.
std::vector<uint8_t> multiRecordBytes(const std::vector<MultiRecord>& records) {
  namespace m = fru::multirecord;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < records.size(); ++i) {
    const MultiRecord& r = records[i];
    const size_t length = std::min<size_t>(r.data.size(), 0xFF);
    const std::span<const uint8_t> data(r.data.data(), length);
    std::array<uint8_t, m::kHeaderSize> header{};
    header[m::kType] = r.type;
    header[m::kFormat] = static_cast<uint8_t>(r.format | (i + 1 == records.size() ? m::kEndOfList : 0));
    header[m::kLength] = static_cast<uint8_t>(length);
    header[m::kRecordChecksum] = fru::zeroSumChecksum(data);
    header[m::kHeaderChecksum] = fru::zeroSumChecksum(std::span(header).first(m::kHeaderChecksum));
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  return bytes;
}

}  // namespace

// Data lines before the first keyword are dropped but must still parse, and one malformed data
// line fails the whole description. Because a repeated or earlier keyword is skipped, the data
// lines under it are appended to the current section.
std::optional<FruDescription> parseFruDescription(std::string_view text) {
  FruDescription out;
  DescriptionLines lines(text);
  std::optional<Section> current;
  std::vector<uint8_t> bytes;
  while (const auto line = lines.next()) {
    if (const auto keyword = sectionKeyword(*line)) {
      // Sections only move forward; a keyword behind the current one is ignored.
      if (current && *keyword <= *current) continue;
      if (current) applySection(out, *current, bytes);
      current = keyword;
      bytes.clear();
      continue;
    }
    const auto data = dataLineBytes(*line);
    if (!data) return std::nullopt;
    if (current) bytes.insert(bytes.end(), data->begin(), data->end());
  }
  if (current) applySection(out, *current, bytes);
  return out;
}

std::optional<std::vector<uint8_t>> buildFruImage(const FruDescription& fru) {
  // A zeroed header leaves an offset of 0 for every area that is absent.
  std::vector<uint8_t> image(fru::common::kSize, 0);
  // Without a common section, the default format version is used.
  image[fru::common::kFormat] = fru.formatVersion.value_or(fru::kFormatVersion);
  image[fru::common::kPad] = fru.headerByte6;
  // Appends an area at the next offset and records that offset (in 8-byte units).
  const auto place = [&image](size_t headerSlot, const std::vector<uint8_t>& area) {
    // An offset must fit one byte. For example, an image already 2048 bytes long would need offset
    // 256 in 8-byte units and is refused.
    if (image.size() / fru::kMultiple > 0xFF) return false;
    image[headerSlot] = static_cast<uint8_t>(image.size() / fru::kMultiple);
    image.insert(image.end(), area.begin(), area.end());
    return true;
  };
  if (fru.internalUse) {
    std::vector<uint8_t> area = *fru.internalUse;
    // The internal-use area is only zero-padded and gets no length or checksum added.
    padTo(area, fru::kMultiple);
    if (!place(fru::common::kInternalUse, area)) return std::nullopt;
  }
  const std::pair<const std::optional<InfoArea>*, size_t> infoAreas[] = {
      {&fru.chassis, fru::common::kChassis}, {&fru.board, fru::common::kBoard}, {&fru.product, fru::common::kProduct}};
  for (const auto& [area, slot] : infoAreas) {
    if (!*area) continue;
    const auto bytes = infoAreaBytes(**area);
    if (!bytes || !place(slot, *bytes)) return std::nullopt;
  }
  // An empty multirecord list is treated like an absent one and keeps offset 0.
  if (fru.multiRecords && !fru.multiRecords->empty() &&
      !place(fru::common::kMultiRecord, multiRecordBytes(*fru.multiRecords)))
    return std::nullopt;
  // The header checksum is computed last, since place has filled in the offsets.
  image[fru::common::kChecksum] = fru::zeroSumChecksum(std::span(image).first(fru::common::kChecksum));
  return image;
}

}  // namespace osm::fwburn
