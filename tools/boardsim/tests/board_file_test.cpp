// The board description reader: what a good file builds and where a bad one
// is refused.
#include "board_file.h"

#include <gtest/gtest.h>

#include <sstream>

namespace osm::boardsim {
namespace {

// Wraps literal text in a stream for readBoard; on refusal the returned pointer is empty and error
// carries the line number and the reason.
std::unique_ptr<Board> read(const std::string& text, std::string& error) {
  std::istringstream in(text);
  return readBoard(in, error);
}

TEST(BoardFileTest, BuildsTheDescribedBoard) {
  std::string error;
  auto board = read(R"(
# comment line
board-number 0x1A          # trailing comment
pci 0 0 0 0x52 0x12345678
rtc 0x61 1
port 0x50F 0x18
superio 0x4E id=0x99 key=winbond
ldn 0x4E 3 base=0x300 active=1
chip hwm W83627HF smbus=0x5A lpc=sio:0x2E
)",
                    error);
  EXPECT_FALSE(board);
  EXPECT_EQ(error, "line 9: no superio at 0x2E");

  board = read(R"(
board-number 0x1A
pci 0 0 0 0x52 0x12345678
rtc 0x61 1
superio 0x4E id=0x99 key=winbond
ldn 0x4E 3 base=0x300 active=1
chip hwm W83627HF smbus=0x5A lpc=0x290
sensor "CPU Fan 1" hwm fan1 4000
sensor "-12V" hwm in5 -12 scale=5.125 offset=-17
)",
               error);
  ASSERT_TRUE(board) << error;
  // board-number 0x1A is 26.
  EXPECT_EQ(board->boardNumber(), 26u);
  // The dword was described at register 0x52; a lookup at 0x50 finds it because both lie in the
  // dword starting at 0x50.
  EXPECT_EQ(board->pciDword(0, 0, 0, 0x50), 0x12345678u) << "any register of the dword";
  EXPECT_EQ(board->rtcByte(0x61), 1);
  EXPECT_EQ(board->superIo(0x4E)->peek(std::nullopt, 0x20), 0x99);
  EXPECT_EQ(board->superIo(0x4E)->activeBase(3), 0x300);
  ASSERT_TRUE(board->sensor("CPU Fan 1"));
  // The expected pin value is (-12 - (-17)) / 5.125, about 0.976: the offset is taken off first
  // and the rest divided by the scale.
  EXPECT_NEAR(*board->sensor("-12V")->chip->input(board->sensor("-12V")->input), 5.0 / 5.125, 1e-9);
}

TEST(BoardFileTest, RefusesBadLinesWithTheirNumberAndReason) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each case is refused at the line named in its message; the multi-line cases show that reading
  // stops at the first bad line, after the earlier lines were accepted.
  const Case cases[] = {
      {"frobnicate 1", "line 1: unknown keyword \"frobnicate\""},
      {"board-number -1", "line 1: bad number \"-1\""},
      {"board-number 1 2", "line 1: wrong number of words for \"board-number\""},
      {"rtc 0x80 1", "line 1: bad number \"0x80\""},
      {"port 0x10000 1", "line 1: bad number \"0x10000\""},
      {"pci 0 32 0 0 0", "line 1: bad number \"32\""},
      {"superio 0x2F W83627HF", "line 1: a superio index port is even"},
      {"superio 0x2E key=magic", "line 1: unknown key \"magic\""},
      // A repeat would free the chip that the hardware monitor already refers to.
      {"superio 0x2E PC87366\nldn 0x2E 0x09 base=0xA00 active=1\nchip hwm PC87366 sio=0x2E\nsuperio 0x2E PC87417",
       "line 4: a superio at 0x2E is already described"},
      {"chip a regs smbus=0x5A\nchip a regs smbus=0x5C", "line 2: chip \"a\" defined twice"},
      {"chip a regs smbus=0x1FF", "line 1: bad number \"0x1FF\""},
      {"chip a regs lpc=0x290", "line 1: regs has no LPC window"},
      {"chip a IntelXeon smbus=0x30 gate=0x118E:4:4", "line 1: gate port 0x118E is not a board port"},
      {"chip a IT8712 speed=3", "line 1: unknown chip option \"speed=3\""},
      {"chip a W83627HF fan3-select=0x806", "line 1: unknown chip option \"fan3-select=0x806\""},
      {"chip a ADM1027\nsensor x a in9 1", "line 2: ADM1027 has no input \"in9\""},
      {"chip a ADM1027\nsensor x a in0 1 scale=0", "line 2: bad sensor option \"scale=0\""},
      {"chip a ADM1027\nsensor x a in0 1\nsensor x a in1 1", "line 3: sensor \"x\" defined twice"},
      {"sensor \"x a in0 1", "line 1: unclosed quote"},
      {"chip a W83782D\nreg a 0x50 1 bank=8", "line 2: reg wants bank=N last"},
  };
  // The text is streamed with each expectation so a failure shows which description it came from.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(read(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace osm::boardsim
