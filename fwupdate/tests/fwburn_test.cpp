// libfwburn's six exports against the board simulator's BMC. Each test runs in
// its own process (the library's state is process-wide) with a fresh simulator
// on the sample BMC board; the settle waits are shortened to nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "boardsim_process.h"
#include "firmware_flash.h"
#include "fwburn.h"
#include "testing/wait_until.h"

namespace {

using osm::boardsim::testing::BoardSimProcess;
using Bytes = std::vector<uint8_t>;

// Uppercase two-digit hex joined by single spaces, the form the tests compare against the
// simulator's replies; an empty list gives an empty string.
std::string hex(const Bytes& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", bytes[i]);
    text += (i ? " " : "") + std::string(b);
  }
  return text;
}

// A full sensor record of `total` bytes (ID string fills the rest), record ID `id`.
Bytes record(uint8_t id, size_t total) {
  // Byte 1 stays 0; byte 4 holds the length after the 5-byte header, so 64 bytes give 0x3B (59).
  // The bytes from 5 on hold the low byte of their own index.
  Bytes r(total, 0);
  r[0] = id;
  r[2] = 0x51;
  r[3] = total >= 48 ? 0x01 : 0xC0;
  r[4] = static_cast<uint8_t>(total - 5);
  for (size_t i = 5; i < total; ++i) r[i] = static_cast<uint8_t>(i);
  return r;
}

// The search goes on from at + 1, so matches that overlap are all counted.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Fwburn : public ::testing::Test {
 protected:
  // Each test gets a simulator from the BMC01 board file, the library is pointed at it through
  // OSM_IPMI, and the log is cleared so that it holds only this test's requests.
  Fwburn() : sim_(BoardSimProcess::fromFile(OSM_SOURCE_DIR "/boards/BMC01/board.sim")) {
    ::setenv("OSM_IPMI", sim_.deviceSetting().c_str(), 1);
    ::setenv("OSM_FWBURN_SETTLE_MS", "0", 1);
    sim_.ctlText({"log", "clear"});
  }
  std::string log() { return sim_.ctlText({"log"}); }
  std::string sdr() { return sim_.ctlText({"bmc", "sdr"}); }

  BoardSimProcess sim_;
};

TEST_F(Fwburn, AddSdrEntryChecksLengthAndCount) {
  Bytes r64 = record(1, 64);
  r64[4] = 0x3B;
  // A length byte of 0x3B matches 64 - 5 and is taken; 0x3A one less is refused.
  EXPECT_EQ(addSdrEntry(r64.data(), 64), 1);
  r64[4] = 0x3A;
  EXPECT_EQ(addSdrEntry(r64.data(), 64), 0);
  EXPECT_EQ(addSdrEntry(nullptr, 64), 0);
  EXPECT_EQ(addSdrEntry(r64.data(), 0), 0);
  // A 133-byte record whose length byte is 0x80 is refused.
  Bytes tooLong(5 + 0x80, 0);
  tooLong[4] = 0x80;
  EXPECT_EQ(addSdrEntry(tooLong.data(), static_cast<int>(tooLong.size())), 0);
  const Bytes small = record(2, 20);
  // With the 64-byte record, these 126 make 127 pending records, the most the library accepts.
  for (int i = 1; i < 127; ++i) ASSERT_EQ(addSdrEntry(small.data(), 20), 1) << i;
  EXPECT_EQ(addSdrEntry(small.data(), 20), 0);  // the 128th
}

TEST_F(Fwburn, CommitReplacesTheRepositoryInSixteenBytePieces) {
  const Bytes forty = record(0x10, 40), sixteen = record(0x11, 16), long57 = record(0x12, 57);
  for (const Bytes* r : {&forty, &sixteen, &long57}) ASSERT_EQ(addSdrEntry(r->data(), static_cast<int>(r->size())), 1);
  ASSERT_EQ(finalizeSdrEdit(), 1);
  // The dump lists one record per line in the order they were added.
  EXPECT_EQ(sdr(), hex(forty) + "\n" + hex(sixteen) + "\n" + hex(long57) + "\n");

  const std::string requests = log();
  // The 40-byte record: offsets 0, 16, 32; in progress 00, 00, 01; the last piece 8 bytes and 8 zeros.
  Bytes last(forty.begin() + 32, forty.end());
  last.resize(16, 0);
  // Reservation 1 is the clear's; each record reserves anew.
  EXPECT_NE(requests.find("cmd=0x25 data=02 00 10 00 00 00 " + hex(Bytes(forty.begin(), forty.begin() + 16))),
            std::string::npos)
      << requests;
  EXPECT_NE(requests.find("cmd=0x25 data=02 00 10 00 10 00"), std::string::npos);
  EXPECT_NE(requests.find("cmd=0x25 data=02 00 10 00 20 01 " + hex(last)), std::string::npos);
  EXPECT_NE(requests.find("cmd=0x25 data=03 00 11 00 00 01 " + hex(sixteen)), std::string::npos);
  // 40 bytes go in three pieces (16, 16, 8), 16 bytes in one, and 57 bytes in four (48 + 9); the
  // commit leaves update mode once.
  EXPECT_EQ(count(requests, "cmd=0x25"), 3u + 1u + 4u);
  EXPECT_EQ(count(requests, "cmd=0x2B"), 1u);
  // A second commit with nothing pending clears the repository.
  EXPECT_EQ(finalizeSdrEdit(), 1);
  EXPECT_EQ(sdr(), "");
}

TEST_F(Fwburn, UpdateModeAnswers) {
  struct Case {
    const char* code;
    int result;
  };
  const Bytes r = record(0x20, 24);
  // The completion codes 00h, D0h and D1h all count as a successful entry into update mode; C1h is
  // refused.
  for (const Case c : {Case{"0x00", 1}, Case{"0xD0", 1}, Case{"0xD1", 1}, Case{"0xC1", 0}}) {
    sim_.ctlText({"bmc", "option", "enter-update", c.code});
    // Cleared each round so that the counts cover only this case's requests.
    sim_.ctlText({"log", "clear"});
    ASSERT_EQ(addSdrEntry(r.data(), 24), 1);
    EXPECT_EQ(finalizeSdrEdit(), c.result) << c.code;
    const std::string requests = log();
    if (c.result == 1) {
      EXPECT_EQ(sdr(), hex(r) + "\n") << c.code;
    } else {
      // Refused: nothing cleared, no exit request, and the pending record is gone all the same.
      EXPECT_EQ(count(requests, "cmd=0x27"), 0u);
      EXPECT_EQ(count(requests, "cmd=0x2B"), 0u);
      // The record shown here is the one the previous, successful round committed.
      EXPECT_EQ(sdr(), hex(r) + "\n");
    }
  }
}

TEST_F(Fwburn, EraseStatusPolledAtMostFiveTimes) {
  const Bytes r = record(0x20, 24);
  sim_.ctlText({"bmc", "option", "erase-polls", "4"});
  ASSERT_EQ(addSdrEntry(r.data(), 24), 1);
  EXPECT_EQ(finalizeSdrEdit(), 1);
  // With the option at 4 the commit still succeeds, after five status polls.
  EXPECT_EQ(count(log(), "43 4C 52 00 -> ok"), 5u);

  sim_.ctlText({"bmc", "option", "erase-polls", "5"});
  sim_.ctlText({"log", "clear"});
  ASSERT_EQ(addSdrEntry(r.data(), 24), 1);
  // At 5 it gives up after five polls and writes no record.
  EXPECT_EQ(finalizeSdrEdit(), 0);
  const std::string requests = log();
  EXPECT_EQ(count(requests, "43 4C 52 00 -> ok"), 5u);
  EXPECT_EQ(count(requests, "cmd=0x25"), 0u);
  EXPECT_EQ(count(requests, "cmd=0x2B"), 1u);  // update mode is left all the same
}

TEST_F(Fwburn, CommitWithoutABmcKeepsThePendingRecords) {
  const Bytes r = record(0x20, 24);
  ASSERT_EQ(addSdrEntry(r.data(), 24), 1);
  ::setenv("OSM_IPMI", "sim:/nonexistent/bmc.sock", 1);
  // An unreachable BMC fails the commit, yet the pending record is still there for the next one.
  EXPECT_EQ(finalizeSdrEdit(), 0);
  ::setenv("OSM_IPMI", sim_.deviceSetting().c_str(), 1);
  EXPECT_EQ(finalizeSdrEdit(), 1);
  EXPECT_EQ(sdr(), hex(r) + "\n");
}

TEST_F(Fwburn, SdrDescriptionTakesTheLengthFromRecLen) {
  Bytes r = record(0x30, 32);
  // The keyword is matched in lowercase too, and _REC_LEN 00 20 gives a 32-byte record; the data
  // runs over two lines, one of them indented, and the two FF bytes past 32 are ignored.
  std::string text = "// one record\r\n_SDR\r\n_sdr_type 01\r\n_REC_LEN 00 20\r\n";
  text += hex(Bytes(r.begin(), r.begin() + 20)) + "\r\n  " + hex(Bytes(r.begin() + 20, r.end())) + " FF FF\r\n";
  EXPECT_EQ(UpdataSdrWithBuf(text.data(), static_cast<int>(text.size())), 1);
  EXPECT_EQ(sdr(), hex(r) + "\n");
}

TEST_F(Fwburn, BadSdrDescriptionsAreRefusedWithoutTouchingTheRepository) {
  const std::string before = sdr();
  const std::string bad[] = {
      "_SDR\r\n_SDR_TYPE\r\n_REC_LEN 00 20\r\n01 02 0\r\n",               // odd digit count
      "_SDR\r\n_SDR_TYPE\r\n_REC_LEN 00 20\r\n01 'abc\r\n",               // unterminated quote
      "_SDR\r\n_SDR_TYPE\r\n_REC_LEN 00 80\r\n01\r\n",                   // length 80h
      "_SDR\r\n_SDR_TYPE\r\n_REC_LEN 01 00\r\n01\r\n",                   // 256
      "_SDR\r\n_SDR_TYPE\r\n_REC_LEN 00 08\r\n01 00 51 01 09 00 00 00\r\n",  // length byte disagrees
      "_SDR\r\n_SDR_TYPE\r\n_REC_LEN 00 20\r\n0x01\r\n",                 // not hex
  };
  for (const std::string& text : bad) {
    EXPECT_EQ(UpdataSdrWithBuf(text.data(), static_cast<int>(text.size())), 0) << text;
    EXPECT_EQ(sdr(), before) << text;
  }
  EXPECT_EQ(UpdataSdrWithBuf(nullptr, 10), 0);
  // A text that ends before its record is complete commits an empty list.
  const std::string unfinished = "_SDR\r\n_SDR_TYPE\r\n_REC_LEN 00 20\r\n01 02\r\n";
  // Succeeds and clears the repository, since no complete record was collected.
  EXPECT_EQ(UpdataSdrWithBuf(unfinished.data(), static_cast<int>(unfinished.size())), 1);
  EXPECT_EQ(sdr(), "");
}

// Four areas; the common header given here is not what is written, since the library builds its
// own (see the expected header below).
const char kFruText[] =
    "_SEE_COMMON\r\n01 00 00 00 00 00 00 00\r\n"
    "_SEE_CHASSIS\r\n01 00 17 C4 'P-01' C3 'S02' C1\r\n"
    "_SEE_BOARD\r\n01 00 19 10 20 30 C2 'Or' C1\r\n"
    "_SEE_PRODUCT\r\n01 00 19 C1\r\n";

TEST_F(Fwburn, FruDescriptionBecomesAChecksummedImage) {
  ASSERT_EQ(UpdataFruWithBuf(kFruText, sizeof kFruText - 1), 1);
  // Header: chassis at 8, board at 24, product at 40; areas padded to 8 with zero-sum checksums.
  const Bytes header{0x01, 0x00, 0x01, 0x03, 0x05, 0x00, 0x00, 0xF6};
  const Bytes chassis{0x01, 0x02, 0x17, 0xC4, 'P', '-', '0', '1', 0xC3, 'S', '0', '2', 0xC1, 0x00, 0x00, 0x00};
  // The single field is followed by four empty C0h fields before C1h; the product area gets seven.
  const Bytes board{0x01, 0x02, 0x19, 0x10, 0x20, 0x30, 0xC2, 'O', 'r', 0xC0, 0xC0, 0xC0, 0xC0, 0xC1, 0x00, 0x00};
  const Bytes product{0x01, 0x02, 0x19, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC1, 0x00, 0x00, 0x00, 0x00, 0x00};
  Bytes chassisSummed = chassis, boardSummed = board, productSummed = product;
  // Sets the last byte so that all bytes of the area sum to 0 modulo 256.
  const auto close = [](Bytes& area) {
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < area.size(); ++i) sum += area[i];
    area.back() = static_cast<uint8_t>(-sum & 0xFF);
  };
  close(chassisSummed);
  close(boardSummed);
  close(productSummed);
  EXPECT_EQ(sim_.ctlText({"bmc", "fru", "0", "8"}), hex(header) + "\n");
  EXPECT_EQ(sim_.ctlText({"bmc", "fru", "8", "16"}), hex(chassisSummed) + "\n");
  EXPECT_EQ(sim_.ctlText({"bmc", "fru", "24", "16"}), hex(boardSummed) + "\n");
  EXPECT_EQ(sim_.ctlText({"bmc", "fru", "40", "16"}), hex(productSummed) + "\n");
  // 56 bytes: four writes.
  EXPECT_EQ(count(log(), "cmd=0x12"), 4u);
}

TEST_F(Fwburn, FruImageOfFortyBytesGoesAsSixteenSixteenEight) {
  // Header 8 + chassis 16 + board 16 = 40 bytes, written at offsets 0, 16 and 32.
  const char text[] = "_SEE_CHASSIS\r\n01 00 17 C4 'P-01' C3 'S02' C1\r\n_SEE_BOARD\r\n01 00 19 10 20 30 C1\r\n";
  ASSERT_EQ(UpdataFruWithBuf(text, sizeof text - 1), 1);
  const std::string requests = log();
  EXPECT_NE(requests.find("cmd=0x12 data=00 00 00 "), std::string::npos);
  EXPECT_NE(requests.find("cmd=0x12 data=00 10 00 "), std::string::npos);
  const size_t last = requests.find("cmd=0x12 data=00 20 00 ");
  ASSERT_NE(last, std::string::npos);
  // Device, offset (2) and 8 bytes.
  const size_t end = requests.find(" -> ", last);
  // Each data byte adds three characters (" XX"), so the last write carries exactly 8 bytes.
  EXPECT_EQ(requests.substr(last, end - last).size(), std::string("cmd=0x12 data=00 20 00").size() + 8 * 3);
}

TEST_F(Fwburn, FruResults) {
  // A 40-byte FRU cannot hold the 56-byte image, which gives -2; empty or null text gives 0, and
  // no BMC gives -1.
  sim_.ctlText({"bmc", "option", "fru-size", "40"});
  EXPECT_EQ(UpdataFruWithBuf(kFruText, sizeof kFruText - 1), -2);
  EXPECT_EQ(UpdataFruWithBuf(kFruText, 0), 0);
  EXPECT_EQ(UpdataFruWithBuf(nullptr, 5), 0);
  ::setenv("OSM_IPMI", "sim:/nonexistent/bmc.sock", 1);
  EXPECT_EQ(UpdataFruWithBuf(kFruText, sizeof kFruText - 1), -1);
}

// S-records of `data` from S3 address 0x4000 (flash F04000h), 16 bytes a line.
std::string image(const Bytes& data, bool withModule = true) {
  // The first S0 line carries the module name's hex from its ninth character on; the other does
  // not.
  std::string text = withModule ? "S00F00007A6972636F6E2E62696E0045\r\n" : "S00F0000626F6F742E62696E2E62696E45\r\n";
  for (size_t at = 0; at < data.size(); at += 16) {
    char line[64];
    const uint32_t address = 0x4000 + static_cast<uint32_t>(at);
    // The count 15h = 21 covers 4 address bytes, 16 data bytes and the checksum byte.
    std::snprintf(line, sizeof line, "S315%08X", address);
    text += line;
    for (size_t i = at; i < at + 16; ++i) {
      // A short last line is padded with zeros; lowercase hex checks that either case is read.
      std::snprintf(line, sizeof line, "%02x", i < data.size() ? data[i] : 0);
      text += line;
    }
    // The checksum is written as 00, which the parser does not check.
    text += "00\r\n";
  }
  return text + "S70500000000FA\r\n";
}

int waitForStatus(int wanted) {
  osm::testing::waitUntil([&] { return FirmwareFlashRatio() == wanted; });
  // Reads the status again so that, if the wait ends without a match, the assertion shows the last
  // value seen.
  return FirmwareFlashRatio();
}

TEST_F(Fwburn, FlashProgramsTheImageThroughBusyAnswers) {
  Bytes data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  // The simulator answers busy at first; programming must carry on through those answers.
  sim_.ctlText({"bmc", "option", "busy", "2"});
  const std::string text = image(data);
  ASSERT_EQ(KivoFirmwareFlash(text.data(), static_cast<int>(text.size())), 1);
  ASSERT_EQ(waitForStatus(122), 122);
  // Two windows of 4 KB programmed (the second's tail past the image is zeros); every
  // block of the map erased: F04000h, F06000h, F08000h and F10000h..FF0000h.
  Bytes expected = data;
  expected.resize(8192, 0);
  // 5000 bytes take two windows, at 0x4000 and 0x5000, so 8192 bytes are programmed and those past
  // the data read as zero.
  EXPECT_EQ(sim_.ctlText({"bmc", "flash", "0xF04000", "8192"}), hex(expected) + "\n");
  // Erased but never programmed, so it reads as FFh.
  EXPECT_EQ(sim_.ctlText({"bmc", "flash", "0xF06000", "4"}), "FF FF FF FF\n");
  // 3 blocks (F04000h, F06000h, F08000h) plus 15 from F10000h to FF0000h make 18 erases; the
  // record and event counts stay at the board's own values.
  EXPECT_EQ(sim_.ctlText({"bmc", "counts"}), "records=33 sel=5 update-mode=0 erases=18 programs=512\n");
}

TEST_F(Fwburn, FlashRefusals) {
  const std::string text = image(Bytes(64, 0x11));
  sim_.ctlText({"bmc", "option", "enter-update", "0xC1"});
  EXPECT_EQ(KivoFirmwareFlash(text.data(), static_cast<int>(text.size())), 0);
  EXPECT_EQ(FirmwareFlashRatio(), 114);
  sim_.ctlText({"bmc", "option", "enter-update", "0"});
  sim_.ctlText({"bmc", "option", "fw-query", "0xC1"});
  EXPECT_EQ(KivoFirmwareFlash(text.data(), static_cast<int>(text.size())), 0);
  EXPECT_EQ(FirmwareFlashRatio(), 118);
  // Only the second attempt entered update mode, so update mode is left once.
  EXPECT_EQ(count(log(), "cmd=0x2B"), 1u);
  EXPECT_EQ(KivoFirmwareFlash(nullptr, 5), 0);
}

TEST_F(Fwburn, FlashWithoutModuleLineOrInAnotherStateProgramsNothing) {
  const std::string noModule = image(Bytes(64, 0x11), false);
  ASSERT_EQ(KivoFirmwareFlash(noModule.data(), static_cast<int>(noModule.size())), 1);
  ASSERT_EQ(waitForStatus(122), 122);
  // The module line is missing, yet the call still succeeds and reaches status 122.
  EXPECT_EQ(count(log(), "cmd=0x2B"), 1u);  // left once, nothing erased

  sim_.ctlText({"bmc", "option", "fw-state", "2"});
  const std::string text = image(Bytes(64, 0x11));
  ASSERT_EQ(KivoFirmwareFlash(text.data(), static_cast<int>(text.size())), 1);
  ASSERT_EQ(waitForStatus(122), 122);
  EXPECT_EQ(sim_.ctlText({"bmc", "counts"}), "records=33 sel=5 update-mode=0 erases=0 programs=0\n");
}

TEST_F(Fwburn, NothingElseRunsWhileAFlashHoldsTheDevice) {
  sim_.ctlText({"bmc", "option", "fw-hold", "1"});
  const std::string text = image(Bytes(64, 0x11));
  ASSERT_EQ(KivoFirmwareFlash(text.data(), static_cast<int>(text.size())), 1);
  // Waits for this request, which shows the flash is under way, before trying the other calls.
  ASSERT_TRUE(osm::testing::waitUntil([&] { return log().find("netfn=0x08 cmd=0x01") != std::string::npos; }));
  EXPECT_EQ(KivoFirmwareFlash(text.data(), static_cast<int>(text.size())), 0);
  const Bytes r = record(0x20, 24);
  ASSERT_EQ(addSdrEntry(r.data(), 24), 1);
  EXPECT_EQ(finalizeSdrEdit(), 0);
  EXPECT_EQ(UpdataFruWithBuf(kFruText, sizeof kFruText - 1), -1);
  // Releasing the hold lets the flash finish.
  sim_.ctlText({"bmc", "option", "fw-hold", "0"});
  EXPECT_EQ(waitForStatus(122), 122);
}

}  // namespace
