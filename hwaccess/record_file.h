// Reading one board's record out of the record file "mbconf", and writing a
// record file (for mkmbconf and tests). Layout: board_record.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace osm::hw {

// Reads exactly out.size() bytes at an offset; false when the source ends first.
using ByteSource = std::function<bool(uint64_t offset, std::span<uint8_t> out)>;

// The payload of board `boardNumber` (1..254): checks magic, version, header
// length, board count, header sum, record magic and record length; any failed
// check gives nothing. A payload longer than maxPayload is refused.
std::optional<std::vector<uint8_t>> readBoardRecord(const ByteSource& source, uint32_t boardNumber,
                                                    size_t maxPayload);
std::optional<std::vector<uint8_t>> readBoardRecord(const std::string& path, uint32_t boardNumber,
                                                    size_t maxPayload);
std::optional<std::vector<uint8_t>> readBoardRecord(std::span<const uint8_t> file, uint32_t boardNumber,
                                                    size_t maxPayload);

// Board numbers a record file can index: the header holds at most 256 bytes.
constexpr uint32_t kMaxRecordFileBoard = 60;

// A record file holding each payload under its board number (1..60). Numbers
// without a payload get offset 0, which the reader refuses (no record magic
// there). Nothing when a number is out of range.
std::optional<std::vector<uint8_t>> encodeRecordFile(const std::map<uint32_t, std::vector<uint8_t>>& payloads);

}  // namespace osm::hw
