// A firmware image as Motorola S-record text: the module check on its S0 line
// and the S3 data records, loaded into 4 KB windows for programming. Every line
// is read within the text's bounds; a line with bad hex, too short for its
// count, or an address outside the flash map is skipped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace osm::fwburn {

inline constexpr uint32_t kFlashBase = 0xF00000;
inline constexpr uint32_t kFlashFirstBlock = 0xF04000;
inline constexpr uint32_t kFlashEnd = 0x1000000;
inline constexpr size_t kWindowSize = 4096;
inline constexpr size_t kMaxImageLine = 256;

struct DataRecord {
  uint32_t address = 0;  // as written in the record (the flash address is address | F00000h)
  std::vector<uint8_t> data;
};

// One S3 line ("S3", count, 4 address bytes, count - 5 data bytes, checksum not
// checked; hex in either case). None for any other line or a malformed one.
std::optional<DataRecord> parseS3Line(std::string_view line);

// Whether the text holds an S0 line whose characters from the ninth on begin
// with the module name's hex (7A6972636F6E).
bool hasModuleLine(std::string_view text);

// Reads S3 records from the text, one window at a time.
class WindowLoader {
 public:
  explicit WindowLoader(std::string_view text) : text_(text) {}

  // Fills a zeroed window from the next S3 record on: its base is that record's
  // address; it stops before the first record at base + 4,096 or more, or at the
  // end of the text. False when no record was left.
  bool load();
  bool exhausted() const { return exhausted_; }
  uint32_t base() const { return base_; }
  std::span<const uint8_t> bytesAt(uint32_t position, size_t count) const;

 private:
  std::optional<DataRecord> nextRecord();

  std::string_view text_;
  size_t offset_ = 0;
  std::optional<DataRecord> carried_;  // the record that begins the next window
  bool exhausted_ = false;
  uint32_t base_ = 0;
  std::array<uint8_t, kWindowSize> window_{};
};

// Splits text into lines ended by CR and one further character, each at most
// 256 characters; `offset` moves past the line.
std::string_view nextImageLine(std::string_view text, size_t& offset);

}  // namespace osm::fwburn
