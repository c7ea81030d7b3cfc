/*
 * Writes a built FRU image to the default FRU device. It opens a BMC session and compares the
 * image size with the area size the BMC reports. It then sends Write FRU Data requests of at most
 * 16 bytes at increasing offsets. If a request is refused it returns kFruRefused, and the pieces
 * already sent stay written.
 */
#include "fru_write.h"

#include <algorithm>
#include <vector>

#include "bmc_session.h"
#include "ipmi/fru_layout.h"
#include "ipmi/storage_requests.h"

namespace osm::fwburn {
namespace {
constexpr size_t kPieceSize = 16;
}  // namespace

int writeFruImage(std::span<const uint8_t> image) {
  auto bmc = BmcSession::open();
  if (!bmc) return kFruRefused;
  const std::vector<uint8_t> device{ipmi::fru::kDefaultDevice};
  const BmcAnswer info = bmc->send(ipmi::cmd::kGetFruInventoryAreaInfo, device);
  if (!info.ok() || info.data.size() < 2) return kFruRefused;
  // The area size is checked before any write, so an image that is too large leaves the device
  // untouched.
  if (ipmi::getU16(info.data, ipmi::fru_info::kAreaSize) < image.size()) return kFruAreaTooSmall;
  for (size_t offset = 0; offset < image.size(); offset += kPieceSize) {
    // The last piece carries the remainder, for example 16, 16 and 5 bytes for a 37-byte image.
    const size_t count = std::min(kPieceSize, image.size() - offset);
    std::vector<uint8_t> data(ipmi::fru_write::kData, 0);
    data[ipmi::fru_write::kDevice] = ipmi::fru::kDefaultDevice;
    // The image is no larger than the 16-bit area size, so the offset fits 16 bits.
    ipmi::putU16(data, ipmi::fru_write::kOffset, static_cast<uint16_t>(offset));
    data.insert(data.end(), image.begin() + static_cast<std::ptrdiff_t>(offset),
                image.begin() + static_cast<std::ptrdiff_t>(offset + count));
    if (!bmc->send(ipmi::cmd::kWriteFruData, data).ok()) return kFruRefused;
  }
  return kFruWritten;
}

}  // namespace osm::fwburn
