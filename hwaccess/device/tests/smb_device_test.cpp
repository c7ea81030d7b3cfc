/*
 * Tests SmbDevice at two levels. With RecordingBackend it checks request codes, buffer bytes,
 * masks and reply decoding. Against a small socket server that speaks the sim wire protocol, it
 * checks connection loss and reconnection. The fixture shares its log with the backend it hands to
 * the device, so assertions read exactly what the device sent. OneShotSimServer runs its accept
 * loop on a jthread, which is joined when the server is destroyed.
 */
#include "smb_device.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <thread>

#include "io_util.h"
#include "sim_wire.h"
#include "testing/recording_backend.h"
#include "testing/wait_until.h"
#include "unique_fd.h"

namespace osm::hw {
namespace {

using testing::RecordedRequest;
using testing::RecordingBackend;
using Bytes = std::vector<uint8_t>;

struct DeviceFixture : ::testing::Test {
  std::shared_ptr<std::vector<RecordedRequest>> log = std::make_shared<std::vector<RecordedRequest>>();
  SmbDevice device;

  void openWith(RecordingBackend::Handler handler) {
    ASSERT_TRUE(device.Open(std::make_unique<RecordingBackend>(log, std::move(handler))));
  }
  // Copies the given bytes to the front of the reply buffer and reports success; the bytes must
  // fit the buffer, which is 4 or 16 bytes here.
  static bool fill(std::span<uint8_t> out, Bytes bytes) {
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return true;
  }
};

TEST_F(DeviceFixture, RequestBuffersFollowTheDriverLayout) {
  openWith([](uint32_t, std::span<const uint8_t>, std::span<uint8_t> out) { return fill(out, {0x5A}); });
  uint8_t byte = 0;
  uint32_t dword = 0;
  EXPECT_TRUE(device.SmbusReadByte(0x5C, 0x4E, byte));
  EXPECT_TRUE(device.SmbusWriteByte(0x5C, 0x4E, 0x81));
  EXPECT_TRUE(device.IndexedRead(0x2E, 0x20, byte));
  EXPECT_TRUE(device.IndexedWrite(0x0C05, 0x48, 0x2C));
  EXPECT_TRUE(device.PortRead(0x118E, 0xFF, byte));
  EXPECT_TRUE(device.PortWrite(0x2E, 0xFF, 0x87));
  EXPECT_TRUE(device.SmbusWriteByteAlt(0xE2, 0, 4));
  EXPECT_TRUE(device.ConfigReadDword(0, 0, 0, 0x50, dword));

  // Ports appear little-endian: 0x0C05 shows as 0x05, 0x0C at offset 4, and 0x118E as 0x8E, 0x11
  // at offset 0. Only ConfigReadDword asks for a 16-byte reply.
  const std::vector<RecordedRequest> expected = {
      {0x222648, {0x5C, 0x4E, 0, 0}, 4},
      {0x22264C, {0x5C, 0x4E, 0x81, 0}, 4},
      {0x222654, {0x20, 0, 0, 0, 0x2E, 0, 0, 0}, 4},
      {0x222658, {0x48, 0x2C, 0, 0, 0x05, 0x0C, 0, 0}, 4},
      {0x22265C, {0x8E, 0x11, 0, 0, 0, 0, 0, 0}, 4},
      {0x222660, {0x2E, 0, 0, 0, 0x87, 0, 0, 0}, 4},
      {0x222668, {0xE2, 0, 4, 0}, 4},
      {0x22266C, {0, 0, 0, 0x50, 0, 0, 0, 0}, 16},
  };
  ASSERT_EQ(log->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*log)[i].code, expected[i].code);
    EXPECT_EQ((*log)[i].input, expected[i].input);
    EXPECT_EQ((*log)[i].outputSize, expected[i].outputSize);
  }
}

TEST_F(DeviceFixture, MasksApplyAfterReadAndBeforeWrite) {
  openWith([](uint32_t, std::span<const uint8_t>, std::span<uint8_t> out) { return fill(out, {0xFF}); });
  uint8_t value = 0;
  ASSERT_TRUE(device.PortRead(0x538, 0x04, value));
  EXPECT_EQ(value, 0x04);
  ASSERT_TRUE(device.PortWrite(0x530, 0x0F, 0xAB));
  // Byte 4 is the port-write value: 0xAB & 0x0F = 0x0B.
  EXPECT_EQ(log->back().input[4], 0x0B);
}

TEST_F(DeviceFixture, RepliesDecodeLittleEndian) {
  openWith([](uint32_t, std::span<const uint8_t>, std::span<uint8_t> out) {
    return fill(out, {0x1A, 0x40, 0x00, 0x00});
  });
  uint32_t number = 0, dword = 0;
  ASSERT_TRUE(device.QueryBoardNumber(number));
  // Bytes 1A 40 00 00, read low byte first, give 0x401A.
  EXPECT_EQ(number, 0x401Au);
  ASSERT_TRUE(device.ConfigReadDword(0, 0, 0, 0x50, dword));
  EXPECT_EQ(dword, 0x401Au);
}

TEST_F(DeviceFixture, FailedRequestLeavesOutputsUntouchedButZeroesBoardNumber) {
  openWith([](uint32_t, std::span<const uint8_t>, std::span<uint8_t>) { return false; });
  uint8_t value = 0x77;
  uint32_t number = 0x77;
  EXPECT_FALSE(device.SmbusReadByte(0x5C, 0, value));
  EXPECT_FALSE(device.PortRead(0x2E, 0xFF, value));
  EXPECT_EQ(value, 0x77);
  EXPECT_FALSE(device.QueryBoardNumber(number));
  EXPECT_EQ(number, 0u);
}

TEST(SmbDeviceClosed, PrimitivesFailWithoutARequest) {
  SmbDevice device;
  uint8_t value = 9;
  uint32_t number = 9;
  EXPECT_FALSE(device.IsOpen());
  EXPECT_FALSE(device.SmbusReadByte(0x5C, 0, value));
  EXPECT_FALSE(device.PortWrite(0x2E, 0xFF, 0x87));
  EXPECT_EQ(value, 9);
  EXPECT_FALSE(device.QueryBoardNumber(number));
  // QueryBoardNumber zeroes its output even though no request can be sent.
  EXPECT_EQ(number, 0u);
  EXPECT_FALSE(device.Open(""));
  EXPECT_FALSE(device.Open("bogus"));
  EXPECT_TRUE(device.Close());
}

TEST_F(DeviceFixture, OpenOnAnOpenDeviceKeepsTheFirstBackend) {
  openWith(nullptr);
  // Returns true through the already-open check without touching the socket path, so the write
  // still reaches the recording backend.
  EXPECT_TRUE(device.Open("sim:/nonexistent"));
  EXPECT_TRUE(device.PortWrite(0x2E, 0xFF, 0x87));
  EXPECT_EQ(log->size(), 1u);
}

// A minimal server of the socket protocol: answers each request with `reply`, then
// closes the connection after `answers` requests.
class OneShotSimServer {
 public:
  OneShotSimServer(Bytes replyPayload, int answers)
      : path_(std::filesystem::temp_directory_path() / ("osm-smb-test-" + std::to_string(::getpid()))) {
    // A stale socket file from an earlier run would make bind fail.
    std::filesystem::remove(path_);
    listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_.get(), 1), 0);
    // Serves a single client; after `answers` replies or a failed read the thread returns and the
    // client socket closes.
    thread_ = std::jthread([this, replyPayload, answers] {
      UniqueFd client(::accept(listener_.get(), nullptr, nullptr));
      for (int i = 0; i < answers; ++i) {
        std::array<uint8_t, wire::kRequestHeaderSize> head{};
        if (!readExact(client.get(), head)) return;
        const auto request = wire::decodeRequestHeader(head);
        Bytes input(request->inputLength);
        if (!readExact(client.get(), input)) return;
        received.push_back(request->code);
        writeAll(client.get(), wire::encodeReply(true, replyPayload));
      }
    });
  }
  ~OneShotSimServer() { std::filesystem::remove(path_); }
  std::string deviceSetting() const { return "sim:" + path_.string(); }

  std::vector<uint32_t> received;

 private:
  std::filesystem::path path_;
  UniqueFd listener_;
  std::jthread thread_;
};

TEST(SimBackend, CarriesRequestsAndTreatsAClosedConnectionAsFailure) {
  OneShotSimServer server({0x42, 0, 0, 0}, 1);
  SmbDevice device;
  ASSERT_TRUE(device.Open(server.deviceSetting()));
  uint8_t value = 0;
  ASSERT_TRUE(device.SmbusReadByte(0x5A, 0x01, value));
  EXPECT_EQ(value, 0x42);
  value = 0;
  // The server closed after one answer, so this read fails and the backend drops the connection.
  // The next call is refused without connecting because the 250 ms retry time has not come, and
  // value stays 0.
  EXPECT_FALSE(device.SmbusReadByte(0x5A, 0x01, value));
  EXPECT_FALSE(device.SmbusReadByte(0x5A, 0x01, value));
  EXPECT_EQ(value, 0);
}

// A simulator that went away and came back (restarted) is reached again: the
// backend connects anew at a later request instead of failing for good.
TEST(SimBackend, ConnectsAgainWhenTheSimulatorIsBack) {
  SmbDevice device;
  uint8_t value = 0;
  {
    OneShotSimServer first({0x11, 0, 0, 0}, 1);
    ASSERT_TRUE(device.Open(first.deviceSetting()));
    ASSERT_TRUE(device.SmbusReadByte(0x5A, 0x01, value));
  }
  // The first server is gone, so this fails and starts the retry wait.
  EXPECT_FALSE(device.SmbusReadByte(0x5A, 0x01, value));
  OneShotSimServer second({0x22, 0, 0, 0}, 1);
  // Polls because the backend waits at least 250 ms after the failure before connecting again.
  EXPECT_TRUE(::osm::testing::waitUntil([&] { return device.SmbusReadByte(0x5A, 0x01, value); }));
  EXPECT_EQ(value, 0x22);
  EXPECT_EQ(second.received.size(), 1u);
}

TEST(SimBackend, OpenFailsWhenNothingListens) {
  SmbDevice device;
  EXPECT_FALSE(device.Open("sim:/nonexistent/socket"));
  EXPECT_FALSE(device.IsOpen());
}

TEST(SimWire, RejectsOversizedFrames) {
  // An input length of 0xFFFF exceeds kMaxPayload, so the header is rejected.
  const Bytes hugeInput = {0x48, 0x26, 0x22, 0, 0xFF, 0xFF, 4, 0};
  EXPECT_FALSE(wire::decodeRequestHeader(hugeInput));
  const Bytes badStatus = {7, 4, 0};
  EXPECT_FALSE(wire::decodeReplyHeader(badStatus));
  const auto frame = wire::encodeRequest(0x222648, Bytes{1, 2, 3, 4}, 4);
  const auto head = wire::decodeRequestHeader(frame);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->code, 0x222648u);
  EXPECT_EQ(head->inputLength, 4);
  EXPECT_EQ(head->outputCapacity, 4);
}

}  // namespace
}  // namespace osm::hw
