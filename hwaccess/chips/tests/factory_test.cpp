/*
 * Checks that createChip turns each driver keyword, in upper or lower case, into a driver of the
 * matching type. Each driver starts uninitialised and saves its default parameters. A partial or
 * empty keyword gives null. The file also checks trimmedMean on small sample sets, and how the
 * linear conversion normalises exponent codes before using them.
 */
#include <gtest/gtest.h>

#include "chip_factory.h"
#include "chip_test_fixture.h"
#include "linear_conversion.h"
#include "trimmed_mean.h"

namespace osm::hw {
namespace {

using namespace testing;

// Calls GetParam from index 0 until it stops returning 1 and appends each pair as key=value with a
// trailing space. Every expected string below therefore ends in a space, and a chip with no saved
// parameters gives an empty string.
std::string savedParams(HwMonitor& chip) {
  std::string all, key, value;
  for (int i = 0; chip.GetParam(key, value, i) == 1; ++i) all += key + "=" + value + " ";
  return all;
}

TEST(ChipFactory, MakesEachDriverWithItsDefaults) {
  SmbDevice device;
  struct Case {
    const char* keyword;
    const char* type;
    const char* saved;
  } cases[] = {
      {"W83627HF", "W83627HF", "SLVADD=88 DIODE=48 CLK=0 BOARD=0 "},
      {"w83627hf_2", "W83627HF_2", "LPCADD=661 DIODE=48 CLK=0 "},
      {"w83782d", "W83782D", "SLVADD=92 DIODE=48 CLK=0 "},
      {"ADM1027", "ADM1027", "SLVADD=92 VCCFLAG=0 "},
      {"INTELXEON", "IntelXeon", "SLVADD=48 BOARD=0 "},
      {"IT8712", "IT8712", "LPCADD=0 DIODE=0 "},
      {"N87366", "N87366", "IDXREG=46 "},
      {"kvmbsp", "KVMBSP", "SPNUM=0 "},
  };
  // The chips share one device, and each case is traced by its keyword.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    auto chip = createChip(c.keyword, device);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->typeName(), c.type);
    EXPECT_EQ(chip->IsInitialized(), 0);
    EXPECT_EQ(savedParams(*chip), c.saved);
  }
  // A prefix of a valid keyword is rejected as well, so a keyword has to match whole.
  EXPECT_EQ(createChip("W83627", device), nullptr);
  EXPECT_EQ(createChip("", device), nullptr);
}

// A lower-case "board" still reaches BOARD and an unknown key is ignored. BOARD=9020 must then
// appear in the saved text of these three drivers, whose default text leaves BOARD out at zero.
TEST(ChipFactory, BoardIsSavedOnlyWhenNonZeroWhereTheFormatSaysSo) {
  SmbDevice device;
  for (const char* keyword : {"W83627HF_2", "W83782D", "IT8712"}) {
    auto chip = createChip(keyword, device);
    chip->SetParam("board", 9020);
    chip->SetParam("NOSUCHKEY", 1);
    EXPECT_NE(savedParams(*chip).find("BOARD=9020"), std::string::npos) << keyword;
  }
}

// Each expected mean drops one largest and one smallest sample and averages the rest, truncating.
// For example, {100,102,98,101,250} loses 250 and 98, leaving 303/3 = 101, and {0,255,255,0,9}
// leaves 264/3 = 88. With fewer than three samples nothing is dropped: {3,4} gives 7/2 = 3, and an
// empty set gives 0.
TEST(TrimmedMean, DropsFirstLargestAndSmallest) {
  struct Case {
    std::vector<uint32_t> samples;
    uint32_t mean;
  } cases[] = {
      {{40, 90, 41}, 41}, {{100, 102, 98, 101, 250}, 101}, {{7}, 7}, {{3, 4}, 3},
      {{}, 0},            {{5, 5, 5}, 5},                  {{0, 255, 255, 0, 9}, 88},
  };
  for (const Case& c : cases) EXPECT_EQ(trimmedMean(c.samples), c.mean);
}

// In these cases a negative code counts by its magnitude, and a code of 16 or more is shifted
// right four bits: 208 (0xD0) becomes 13 and 16 becomes 1. The magnitude of INT32_MIN, 2^31,
// becomes 2^27.
TEST(LinearConversion, ExponentsAreNormalisedBeforeLookup) {
  struct Case {
    int32_t code, normalised;
  } cases[] = {{0, 0}, {13, 13}, {-3, 3}, {208, 13}, {16, 1}, {-208, 13}, {INT32_MIN, 134217728}};
  for (const Case& c : cases) EXPECT_EQ(normalizeExponent(c.code), c.normalised) << c.code;
  // 200 × 16 = 3200, and result exponent code 13 acts as −3, giving 3.2.
  EXPECT_DOUBLE_EQ(linearValue(200, 16, 0, 13, 0), 3.2);
  // −6 × 1 + 5 × 10^1 = 44, with result exponent 0.
  EXPECT_DOUBLE_EQ(linearValue(-6, 1, 5, 0, 1), 44.0);
  EXPECT_DOUBLE_EQ(linearValue(1, 1, 0, 0x7FFFFFFF, 0), linearValue(1, 1, 0, 0x7FFFFFFF & 0x0F, 0))
      << "an oversized code stays inside the table";
}

}  // namespace
}  // namespace osm::hw
