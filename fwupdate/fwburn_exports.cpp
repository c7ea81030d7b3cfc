// The six C exports of libfwburn. Nothing thrown gets past them.
#include <span>
#include <string_view>

#include "firmware_flash.h"
#include "fru_description.h"
#include "fru_write.h"
#include "fwburn.h"
#include "sdr_commit.h"
#include "sdr_description.h"

namespace {

// Any exception from body becomes a return of 0, so nothing thrown crosses into C callers.
template <typename F>
int guarded(F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return 0;
  }
}

}  // namespace

extern "C" {

// Only null and non-positive lengths are refused here; addPendingRecord checks the record's own
// length byte.
int addSdrEntry(const unsigned char* record, int length) {
  if (!record || length <= 0) return 0;
  return guarded([&] { return osm::fwburn::addPendingRecord(std::span(record, static_cast<size_t>(length))); });
}

int finalizeSdrEdit(void) {
  return guarded([] { return osm::fwburn::commitPendingRecords(); });
}

int KivoFirmwareFlash(const char* image, int length) {
  if (!image || length <= 0) return 0;
  return guarded([&] { return osm::fwburn::startFirmwareFlash(std::string_view(image, static_cast<size_t>(length))); });
}

int FirmwareFlashRatio(void) { return osm::fwburn::firmwareFlashStatus(); }

// A non-positive length is parsed as empty text, which yields the Incomplete outcome.
int UpdataSdrWithBuf(const char* text, int length) {
  if (!text) return 0;
  return guarded([&] {
    using osm::fwburn::SdrDescriptionOutcome;
    // The list is emptied first, so only the parsed record is committed. An Incomplete outcome
    // commits an empty list, which clears the repository.
    osm::fwburn::releasePendingRecords();
    const auto parsed = osm::fwburn::parseSdrDescription(std::string_view(text, length > 0 ? static_cast<size_t>(length) : 0));
    // A malformed description is refused outright: committing it would clear the repository.
    if (parsed.outcome == SdrDescriptionOutcome::Malformed) return 0;
    if (parsed.outcome == SdrDescriptionOutcome::Record && !osm::fwburn::addPendingRecord(parsed.record)) return 0;
    return osm::fwburn::commitPendingRecords();
  });
}

// writeFruImage's negative results are passed through unchanged.
int UpdataFruWithBuf(const char* text, int length) {
  if (!text || length < 1) return 0;
  return guarded([&] {
    const auto fru = osm::fwburn::parseFruDescription(std::string_view(text, static_cast<size_t>(length)));
    if (!fru) return 0;
    const auto image = osm::fwburn::buildFruImage(*fru);
    if (!image) return 0;
    return osm::fwburn::writeFruImage(*image);
  });
}

}  // extern "C"
