/*
 * Flashes a firmware image to the BMC in two stages. startFirmwareFlash runs under a mutex: it
 * opens the session, enters SDR update mode, waits, and queries the firmware state. It then hands
 * the session and a copy of the image to the single background thread. That thread erases and
 * programs every block when the state allows and leaves update mode. firmwareFlashStatus reads an
 * atomic byte both sides write, holding a progress percentage or a flash_status code.
 */
#include "firmware_flash.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bmc_session.h"
#include "ipmi/storage_requests.h"
#include "srecord_image.h"

namespace osm::fwburn {
namespace {

namespace cc = ipmi::completion;
namespace cmd = ipmi::cmd;

// Holds 0..100 as programming progress, or a flash_status code around the other steps.
std::atomic<uint8_t> status{0};

struct FlashBlock {
  uint32_t start;
  uint32_t size;
};

// F04000h, F06000h (8 KB), F08000h (32 KB), then 64 KB blocks up to FF0000h.
std::vector<FlashBlock> flashMap() {
  std::vector<FlashBlock> blocks{{0xF04000, 0x2000}, {0xF06000, 0x2000}, {0xF08000, 0x8000}};
  for (uint32_t start = 0xF10000; start < kFlashEnd; start += 0x10000) blocks.push_back({start, 0x10000});
  return blocks;
}

// The BMC answers C0h (busy) while its flash works: the same request goes again.
bool sendUntilNotBusy(BmcSession& bmc, ipmi::Command command, std::span<const uint8_t> data) {
  // Retries a busy answer at once and without limit. Any other answer ends the loop with its
  // success.
  for (;;) {
    const BmcAnswer answer = bmc.send(command, data);
    if (answer.delivered && answer.completionCode == cc::kBusy) continue;
    return answer.ok();
  }
}

void leaveUpdateMode(BmcSession& bmc) {
  status = flash_status::kLeavingUpdateMode;
  // A warm reset is tried only when the exit command fails; if both fail, the settle wait is
  // skipped.
  if (!bmc.send(cmd::kExitSdrUpdateMode).ok() && !bmc.send(cmd::kWarmReset).ok()) {
    status = flash_status::kLeavingFailed;
    return;
  }
  status = flash_status::kUpdateModeLeft;
  settle();
  status = flash_status::kDoneAfterExitWait;
}

enum class FirmwareState : uint8_t { Zero = 0, Programmable = 1, Two = 2 };

struct FlashJob {
  std::unique_ptr<BmcSession> bmc;
  std::string image;
  FirmwareState state = FirmwareState::Programmable;
};

// Erases every block and programs the image from F04000h in 16-byte chunks.
bool eraseAndProgram(FlashJob& job) {
  BmcSession& bmc = *job.bmc;
  // An S3 line of 16 data bytes is 46 characters; a tiny image still counts 1.
  const uint64_t estimate = std::max<uint64_t>(1, uint64_t{job.image.size()} * 16 / 46);
  WindowLoader loader(job.image);
  loader.load();
  uint32_t position = loader.base();
  // Done once the loader has no more data and the current window has been sent in full.
  const auto finished = [&] { return loader.exhausted() && position >= uint64_t{loader.base()} + kWindowSize; };
  for (const FlashBlock& block : flashMap()) {
    std::array<uint8_t, 4> address{};
    ipmi::putU32(address, 0, block.start);
    if (!sendUntilNotBusy(bmc, cmd::kFirmwareErase, address)) return false;
    for (uint32_t a = block.start; a < block.start + block.size && !finished(); a += ipmi::firmware::kChunkSize) {
      // Loads the next window when the current one is used up, restarting the position at its
      // base.
      if (position >= uint64_t{loader.base()} + kWindowSize && !loader.exhausted()) {
        loader.load();
        position = loader.base();
      }
      std::array<uint8_t, ipmi::firmware::kData + ipmi::firmware::kChunkSize> chunk{};
      ipmi::putU32(chunk, ipmi::firmware::kAddress, a);
      // Chunks below the image's flash address are sent with zero data; image bytes start once the
      // address reaches the position mapped into flash.
      if (a >= (position | kFlashBase)) {
        const auto bytes = loader.bytesAt(position, ipmi::firmware::kChunkSize);
        std::copy(bytes.begin(), bytes.end(), chunk.begin() + ipmi::firmware::kData);
        position += ipmi::firmware::kChunkSize;
      }
      if (!sendUntilNotBusy(bmc, cmd::kFirmwareProgram, chunk)) return false;
      status = static_cast<uint8_t>(std::min<uint64_t>(100, (uint64_t{a} + 16 - kFlashFirstBlock) * 100 / estimate));
    }
  }
  return true;
}

void runFlash(FlashJob job) {
  // An image without a module line programs nothing and only leaves update mode.
  if (!hasModuleLine(job.image)) {
    leaveUpdateMode(*job.bmc);
    return;
  }
  status = 0;
  // A state other than Programmable skips erase and programming but still reports done.
  if (job.state == FirmwareState::Programmable && !eraseAndProgram(job)) {
    leaveUpdateMode(*job.bmc);
    return;
  }
  status = flash_status::kDone;
  job.image.clear();
  leaveUpdateMode(*job.bmc);
  // The completion step leaves update mode once more, then closes the device.
  leaveUpdateMode(*job.bmc);
}

// The one flash thread of the process, joined before the next starts and when
// the library is unloaded.
class FlashThread {
 public:
  ~FlashThread() {
    if (thread_.joinable()) thread_.join();
  }
  // Joins the previous run first, so at most one flash thread exists. The job, and with it the
  // device, stays held until runFlash returns.
  void start(FlashJob job) {
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread(runFlash, std::move(job));
  }

 private:
  std::thread thread_;
};

FlashThread flashThread;
std::mutex startMutex;

// State query with selectors 0, 1, 2 in turn. None when a query is refused.
std::optional<FirmwareState> queryState(BmcSession& bmc) {
  for (uint8_t selector = 0; selector <= 2; ++selector) {
    const std::array<uint8_t, 1> data{selector};
    const BmcAnswer answer = bmc.send(cmd::kFirmwareState, data);
    if (!answer.ok() || answer.data.empty()) return std::nullopt;
    if (answer.data[0] == selector) return static_cast<FirmwareState>(selector);
  }
  return FirmwareState::Programmable;
}

}  // namespace

// Returns 1 once the thread has the job, 0 otherwise. On a 0 return before the thread starts, the
// session closes as bmc goes out of scope, releasing the device. A device already in update mode
// is accepted.
int startFirmwareFlash(std::string_view image) {
  const std::lock_guard lock(startMutex);
  auto bmc = BmcSession::open();
  if (!bmc) return 0;
  status = flash_status::kEnteringUpdateMode;
  const BmcAnswer entered = bmc->send(cmd::kEnterSdrUpdateMode);
  const uint8_t code = entered.completionCode;
  if (!entered.delivered ||
      (code != cc::kOk && code != cc::kSdrAlreadyInUpdateMode && code != cc::kSdrUpdateModeD1)) {
    status = flash_status::kUpdateModeRefused;
    return 0;
  }
  status = flash_status::kUpdateModeEntered;
  settle();
  // The two codes follow each other with no step between them, so a reader may see either.
  status = flash_status::kReadyAfterEntryWait;
  status = flash_status::kQueryingState;
  const auto state = queryState(*bmc);
  if (!state) {
    leaveUpdateMode(*bmc);
    status = flash_status::kStateQueryFailed;
    return 0;
  }
  status = flash_status::kStateKnown;
  flashThread.start(FlashJob{std::move(bmc), std::string(image), *state});
  return 1;
}

uint8_t firmwareFlashStatus() { return status; }

}  // namespace osm::fwburn
