/*
 * Reads one board's payload out of a record file and builds whole record files. A file is a header
 * followed by records. The header holds magic, version, header length, a two-byte board count, a
 * table of four-byte offsets and a sum byte that makes all header bytes add to 0 modulo 256. Each
 * record is framed by its own magic and a length that counts kRecordOverhead bytes beyond the
 * payload. The reader works through a ByteSource, so the same checks run on a file read with pread
 * and on an in-memory span, and any failed check gives nothing.
 */
#include "record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>

#include "board_record.h"
#include "unique_fd.h"

namespace osm::hw {
namespace {

using namespace mbconf;

// Values are little-endian: bytes 10 02 00 00 give 0x210 = 528.
uint32_t u32At(std::span<const uint8_t> bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{bytes[offset + i]} << (8 * i);
  return value;
}

void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

bool matches(std::span<const uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// The validated header bytes (all L of them), or nothing.
std::optional<std::vector<uint8_t>> readHeader(const ByteSource& source, uint32_t boardNumber) {
  // Only the bytes before the board count are read first. That covers magic, version and the
  // header length, so the declared length can be checked before the rest is read.
  std::vector<uint8_t> header(kBoardCount, 0);
  if (!source(0, header) || !matches(header, kFileMagic) || header[kVersion] != kFormatVersion) return std::nullopt;
  const uint32_t length = u32At(header, kHeaderLength);
  // The length is bounded both ways before resizing, so a corrupt value can neither demand a huge
  // buffer nor leave the header too short for its fields.
  if (length > kMaxHeaderLength || length < minHeaderLength(0)) return std::nullopt;
  header.resize(length);
  if (!source(kBoardCount, std::span(header).subspan(kBoardCount))) return std::nullopt;
  const uint32_t boards = uint32_t{header[kBoardCount]} | (uint32_t{header[kBoardCount + 1]} << 8);
  // The board count must reach the requested board, and the header must be long enough to hold the
  // offset table for that many boards.
  if (boards < boardNumber || length < minHeaderLength(boards)) return std::nullopt;
  // All header bytes, the sum byte included, must add to a multiple of 256.
  if (std::accumulate(header.begin(), header.end(), 0u) % 256 != 0) return std::nullopt;
  return header;
}

}  // namespace

std::optional<std::vector<uint8_t>> readBoardRecord(const ByteSource& source, uint32_t boardNumber,
                                                    size_t maxPayload) {
  // Board numbers outside 1..254, a zero payload limit or an empty source give nothing at once.
  if (boardNumber == 0 || boardNumber >= 255 || maxPayload == 0 || !source) return std::nullopt;
  const auto header = readHeader(source, boardNumber);
  if (!header) return std::nullopt;

  // Board n's offset is the n-th four-byte entry, so board 3 is read at kOffsets + 8.
  const uint64_t offset = u32At(*header, kOffsets + 4 * (boardNumber - 1));
  std::vector<uint8_t> framing(kRecordPayload, 0);
  if (!source(offset, framing) || !matches(framing, kRecordMagic)) return std::nullopt;
  const uint32_t recordLength = u32At(framing, kRecordLength);
  // The length is compared with the overhead before the subtraction, so a too-small value cannot
  // wrap the unsigned payload size.
  if (recordLength < kRecordOverhead || recordLength - kRecordOverhead > maxPayload) return std::nullopt;

  std::vector<uint8_t> payload(recordLength - kRecordOverhead, 0);
  if (!source(offset + kRecordPayload, payload)) return std::nullopt;
  return payload;
}

std::optional<std::vector<uint8_t>> readBoardRecord(const std::string& path, uint32_t boardNumber,
                                                    size_t maxPayload) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  const ByteSource source = [&fd](uint64_t offset, std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
      // pread may return fewer bytes than asked, so the loop continues where it stopped. A return
      // of 0 (end of file) or -1 ends it with false.
      const ssize_t got = ::pread(fd.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  };
  return readBoardRecord(source, boardNumber, maxPayload);
}

std::optional<std::vector<uint8_t>> readBoardRecord(std::span<const uint8_t> file, uint32_t boardNumber,
                                                    size_t maxPayload) {
  const ByteSource source = [file](uint64_t offset, std::span<uint8_t> out) {
    // The offset is checked first and then compared with the remaining size, so offset +
    // out.size() is never computed and cannot overflow.
    if (offset > file.size() || out.size() > file.size() - offset) return false;
    std::copy_n(file.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  };
  return readBoardRecord(source, boardNumber, maxPayload);
}

std::optional<std::vector<uint8_t>> encodeRecordFile(const std::map<uint32_t, std::vector<uint8_t>>& payloads) {
  // The highest board number sets the board count. Board 0 or a number above kMaxRecordFileBoard
  // is refused, and an empty map gives a header with zero boards.
  const uint32_t boards = payloads.empty() ? 0 : payloads.rbegin()->first;
  if (!payloads.empty() && (payloads.begin()->first == 0 || boards > kMaxRecordFileBoard)) return std::nullopt;

  // One spare header byte carries the sum that makes the header add up to 0.
  const uint32_t headerLength = minHeaderLength(boards);
  std::vector<uint8_t> file(headerLength, 0);
  std::copy(kFileMagic.begin(), kFileMagic.end(), file.begin() + kMagic);
  file[kVersion] = kFormatVersion;
  putU32(file, kHeaderLength, headerLength);
  file[kBoardCount] = static_cast<uint8_t>(boards & 0xFF);
  file[kBoardCount + 1] = static_cast<uint8_t>(boards >> 8);

  for (const auto& [number, payload] : payloads) {
    // Each record starts at the file's current end, and that position goes into the board's offset
    // slot before the record is appended.
    putU32(file, kOffsets + 4 * (number - 1), static_cast<uint32_t>(file.size()));
    std::vector<uint8_t> record(kRecordPayload, 0);
    std::copy(kRecordMagic.begin(), kRecordMagic.end(), record.begin());
    putU32(record, kRecordLength, static_cast<uint32_t>(payload.size() + kRecordOverhead));
    record.insert(record.end(), payload.begin(), payload.end());
    record.push_back(0);  // the final byte, never read
    file.insert(file.end(), record.begin(), record.end());
  }
  const uint32_t sum = std::accumulate(file.begin(), file.begin() + headerLength, 0u);
  // The last header byte, still 0, is set so the header sum becomes a multiple of 256: a sum of
  // 707 (707 % 256 = 195) gives 61. The outer % 256 turns a sum already divisible by 256 into 0.
  file[headerLength - 1] = static_cast<uint8_t>((256 - sum % 256) % 256);
  return file;
}

}  // namespace osm::hw
