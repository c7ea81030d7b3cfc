/*
 * Reads an S-record firmware image. The text is split into CR-ended lines of bounded length, S3
 * data records are kept only when their bytes lie inside the flash map, and an S0 module line is
 * detected. WindowLoader walks the text once. Each load fills a zeroed window from the address of
 * the first record it takes. The first record beyond the window is carried into the next load, and
 * the loader is marked exhausted when the text runs out.
 */
#include "srecord_image.h"

#include <algorithm>
#include <cctype>

namespace osm::fwburn {
namespace {

// Compared case-insensitively as hex digits starting at kModuleColumn of an S0 line.
constexpr std::string_view kModuleHex = "7A6972636F6E";
constexpr size_t kModuleColumn = 8;
constexpr size_t kAddressBytes = 4;
constexpr size_t kChecksumBytes = 1;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives the byte spelled by the two hex digits at at, or none when they run past the text or are
// not hex.
std::optional<uint8_t> hexByte(std::string_view text, size_t at) {
  if (at + 2 > text.size()) return std::nullopt;
  const int high = hexValue(text[at]), low = hexValue(text[at + 1]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<uint8_t>(high << 4 | low);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

bool insideFlashMap(uint32_t address, size_t length) {
  // Addresses above 24 bits are refused. The rest are mapped by OR with kFlashBase and must fall
  // from the first block up to the end.
  if (address > 0xFFFFFF) return false;
  const uint32_t flash = address | kFlashBase;
  return flash >= kFlashFirstBlock && flash + length <= kFlashEnd;
}

}  // namespace

std::string_view nextImageLine(std::string_view text, size_t& offset) {
  const size_t start = offset;
  const size_t limit = std::min(text.size(), start + kMaxImageLine);
  size_t end = start;
  while (end < limit && text[end] != '\r') ++end;
  // With no CR within kMaxImageLine characters, the line is cut there and the walk resumes at the
  // cut.
  if (end < text.size() && text[end] == '\r') {
    offset = std::min(text.size(), end + 2);  // CR and the character after it
  } else {
    offset = end;  // a line of 256 characters continues as the next
  }
  return text.substr(start, end - start);
}

// Parses "S3", a count byte and a big-endian 4-byte address, then data. For example, count 09
// means 4 address bytes, 4 data bytes and a checksum, so at least 22 characters. The checksum byte
// is not checked, and characters past the count are ignored.
std::optional<DataRecord> parseS3Line(std::string_view line) {
  if (line.size() < 4 || line[0] != 'S' || line[1] != '3') return std::nullopt;
  const auto count = hexByte(line, 2);
  if (!count || *count < kAddressBytes + kChecksumBytes) return std::nullopt;
  // The count covers address, data and checksum, two digits each.
  if (line.size() < 4 + size_t{*count} * 2) return std::nullopt;
  DataRecord record;
  for (size_t i = 0; i < kAddressBytes; ++i) {
    const auto byte = hexByte(line, 4 + 2 * i);
    if (!byte) return std::nullopt;
    record.address = (record.address << 8) | *byte;
  }
  const size_t dataBytes = *count - kAddressBytes - kChecksumBytes;
  for (size_t i = 0; i < dataBytes; ++i) {
    const auto byte = hexByte(line, 4 + 2 * (kAddressBytes + i));
    if (!byte) return std::nullopt;
    record.data.push_back(*byte);
  }
  if (!insideFlashMap(record.address, record.data.size())) return std::nullopt;
  return record;
}

bool hasModuleLine(std::string_view text) {
  size_t offset = 0;
  while (offset < text.size()) {
    const std::string_view line = nextImageLine(text, offset);
    if (line.size() >= kModuleColumn + kModuleHex.size() && line.starts_with("S0") &&
        equalsIgnoringCase(line.substr(kModuleColumn, kModuleHex.size()), kModuleHex))
      return true;
  }
  return false;
}

std::optional<DataRecord> WindowLoader::nextRecord() {
  while (offset_ < text_.size()) {
    // Lines that are not valid S3 records inside the flash map are skipped.
    if (auto record = parseS3Line(nextImageLine(text_, offset_))) return record;
  }
  return std::nullopt;
}

bool WindowLoader::load() {
  // The window is zeroed, so addresses no record covers read as 0.
  window_.fill(0);
  std::optional<DataRecord> record = carried_ ? std::move(carried_) : nextRecord();
  carried_.reset();
  if (!record) {
    exhausted_ = true;
    return false;
  }
  base_ = record->address;
  while (record) {
    // The 64-bit sum keeps base_ plus kWindowSize from wrapping near the top of the address range.
    if (record->address >= uint64_t{base_} + kWindowSize) {
      carried_ = std::move(record);
      return true;
    }
    // A record below the base (out of order) has no place in this window.
    if (record->address >= base_) {
      const size_t at = record->address - base_;
      // Only the part of a record that falls inside the window is copied.
      const size_t count = std::min(record->data.size(), kWindowSize - at);
      std::copy_n(record->data.begin(), count, window_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    record = nextRecord();
  }
  // When the text ends after some records, load still returns true so the last partial window is
  // used, and exhausted then ends the walk.
  exhausted_ = true;
  return true;
}

std::span<const uint8_t> WindowLoader::bytesAt(uint32_t position, size_t count) const {
  // Positions outside the window give an empty span, and a span is cut at the window's end.
  if (position < base_ || position - base_ >= kWindowSize) return {};
  const size_t at = position - base_;
  return std::span(window_).subspan(at, std::min(count, kWindowSize - at));
}

}  // namespace osm::fwburn
