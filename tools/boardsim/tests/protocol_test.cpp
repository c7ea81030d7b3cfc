// The simulator as the device backend sees it: real SmbDevice requests against
// a spawned osm-boardsim.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "boardsim_process.h"
#include "io_util.h"
#include "sim_wire.h"
#include "smb_device.h"
#include "unique_fd.h"

namespace osm::boardsim {
namespace {

using testing::BoardSimProcess;

// The regs chip at SMBus 0xE2 holds 0x5A in register 0x00, which gives the later tests a read
// whose result is known.
constexpr const char* kBoard = R"(
board-number 26
pci 0 0 0 0x50 0x00004000
rtc 0x61 0x01
port 0x50F 0x18
superio 0x2E W83627HF
ldn 0x2E 0x08
ldn 0x2E 0x0B base=0x290 active=1
chip mux regs smbus=0xE2
reg mux 0x00 0x5A
)";

struct ProtocolTest : ::testing::Test {
  BoardSimProcess sim = BoardSimProcess::fromText(kBoard);
  hw::SmbDevice device;
  void SetUp() override { ASSERT_TRUE(device.Open(sim.deviceSetting())); }
};

TEST_F(ProtocolTest, AnswersBoardNumberPciDwordClockMemoryAndPorts) {
  uint32_t number = 0, dword = 0;
  uint8_t byte = 0;
  ASSERT_TRUE(device.QueryBoardNumber(number));
  EXPECT_EQ(number, 26u);
  ASSERT_TRUE(device.ConfigReadDword(0, 0, 0, 0x50, dword));
  EXPECT_EQ(dword, 0x4000u);
  ASSERT_TRUE(device.IndexedRead(0x70, 0x61, byte));
  EXPECT_EQ(byte, 0x01);
  // Port 0x50F starts as 0x18; the write is kept and the control peek sees the same byte as the
  // driver.
  ASSERT_TRUE(device.PortWrite(0x50F, 0xFF, 0x08));
  ASSERT_TRUE(device.PortRead(0x50F, 0xFF, byte));
  EXPECT_EQ(byte, 0x08);
  EXPECT_EQ(sim.ctlText({"peek", "port", "0x50F"}), "0x08\n");
}

TEST_F(ProtocolTest, RequestsWithNothingBehindThemFail) {
  uint8_t byte = 0;
  uint32_t dword = 0;
  EXPECT_FALSE(device.SmbusReadByte(0x5C, 0x00, byte));
  EXPECT_FALSE(device.PortRead(0x1234, 0xFF, byte));
  // Nothing is described at device 31, so its configuration read fails.
  EXPECT_FALSE(device.ConfigReadDword(0, 31, 0, 0x00, dword));
  ASSERT_TRUE(device.SmbusReadByte(0xE2, 0x00, byte)) << "the connection survives failed requests";
  EXPECT_EQ(byte, 0x5A);
}

TEST_F(ProtocolTest, BoardNumberCanBeWithdrawnAndChanged) {
  uint32_t number = 7;
  sim.ctlText({"board-number", "none"});
  EXPECT_FALSE(device.QueryBoardNumber(number));
  // The failed query sets number to 0, replacing the 7 it held.
  EXPECT_EQ(number, 0u);
  sim.ctlText({"board-number", "25"});
  ASSERT_TRUE(device.QueryBoardNumber(number));
  EXPECT_EQ(number, 25u);
}

// Frames the backend never sends: an unknown code and a wrong input length
// fail like a failed device-control call, and the connection goes on.
TEST_F(ProtocolTest, MalformedRequestsFailWithStatusZero) {
  // A raw socket skips SmbDevice so frames it would never build can be sent.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, sim.socketPath().c_str());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::vector<uint8_t> shortInput{0x5A, 0x00};
  const std::vector<uint8_t> smbusInput{0xE2, 0x00, 0x00, 0x00};
  struct Case {
    uint32_t code;
    std::vector<uint8_t> input;
    uint16_t capacity;
    uint8_t status;
    uint16_t length;
  };
  const Case cases[] = {
      {0x222664, smbusInput, 4, 0, 0},                      // function 0x999: not a request
      {0x222648, shortInput, 4, 0, 0},                      // SmbusReadByte with 2 input bytes
      {0x222648, smbusInput, 2, 0, 0},                      // reply would not fit
      {0x222648, smbusInput, 4, 1, 4},                      // and a good one still works
  };
  // The whole payload of every reply is read, so the next header is read from the start of the
  // next reply on the stream.
  for (const auto& c : cases) {
    ASSERT_TRUE(writeAll(fd.get(), hw::wire::encodeRequest(c.code, c.input, c.capacity)));
    std::array<uint8_t, hw::wire::kReplyHeaderSize> head{};
    ASSERT_TRUE(readExact(fd.get(), head));
    const auto reply = hw::wire::decodeReplyHeader(head);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status) << std::hex << c.code;
    ASSERT_EQ(reply->outputLength, c.length);
    std::vector<uint8_t> payload(reply->outputLength);
    ASSERT_TRUE(readExact(fd.get(), payload));
  }
}

TEST_F(ProtocolTest, ServesManyConnectionsAtOnce) {
  std::vector<std::unique_ptr<hw::SmbDevice>> devices;
  // All 20 connections stay open together, and the three rounds interleave requests across them.
  for (int i = 0; i < 20; ++i) {
    devices.push_back(std::make_unique<hw::SmbDevice>());
    ASSERT_TRUE(devices.back()->Open(sim.deviceSetting()));
  }
  for (int round = 0; round < 3; ++round) {
    for (auto& d : devices) {
      uint8_t byte = 0;
      ASSERT_TRUE(d->SmbusReadByte(0xE2, 0x00, byte));
      EXPECT_EQ(byte, 0x5A);
    }
  }
}

TEST_F(ProtocolTest, RequestLogShowsEveryRequestDecoded) {
  uint8_t byte = 0;
  device.PortWrite(0x50F, 0xFF, 0x10);
  device.IndexedRead(0x70, 0x61, byte);
  device.SmbusReadByte(0x5C, 0x01, byte);
  device.SmbusWriteByteAlt(0xE2, 0x00, 0x04);
  // Each request is decoded with its arguments and result, and the failed read at 0x5C is logged
  // as fail, not left out.
  EXPECT_EQ(sim.ctlText({"log"}),
            "PortWrite port=0x050F value=0x10 -> ok\n"
            "IndexedRead port=0x0070 index=0x61 -> ok 0x01\n"
            "SmbusReadByte slave=0x5C command=0x01 -> fail\n"
            "SmbusWriteByteAlt slave=0xE2 command=0x00 value=0x04 -> ok\n");
  sim.ctlText({"log", "clear"});
  EXPECT_EQ(sim.ctlText({"log"}), "");
}

TEST(BoardSimProcessTest, StopsCleanlyOnSigtermAndRemovesItsSockets) {
  auto sim = BoardSimProcess::fromText(kBoard);
  const auto socket = sim.socketPath();
  ASSERT_TRUE(std::filesystem::exists(socket));
  // stop returns a wait status; a clean stop exits 0 and removes both the device socket and its
  // ".ctl" control socket.
  const int status = sim.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(std::filesystem::exists(socket));
  EXPECT_FALSE(std::filesystem::exists(socket.string() + ".ctl"));
}

TEST(BoardSimProcessTest, BadBoardDescriptionIsRefusedWithTheLine) {
  try {
    // fromText throws when the process refuses the board, and the message carries the reader's
    // line and reason; FAIL is reached only if it starts.
    BoardSimProcess::fromText("board-number 3\nchip x NoSuchChip\n");
    FAIL() << "started on a bad board";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("line 2: unknown chip model \"NoSuchChip\""), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace osm::boardsim
