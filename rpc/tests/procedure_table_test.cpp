#include <gtest/gtest.h>

#include "checked_text.h"
#include "osm_engine.grpc.pb.h"
#include "procedure_table.h"

namespace osm::rpc {
namespace {

// The wire carries no procedure number: a method's place in the service is its number.
TEST(ProcedureTable, ServiceMethodsStandInNumberOrder) {
  const auto* service = Empty::descriptor()->file()->FindServiceByName("OsmEngine");
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(service->method_count(), static_cast<int>(kProcedureCount));
  for (std::size_t n = 0; n < kProcedureCount; ++n) {
    EXPECT_EQ(service->method(static_cast<int>(n))->name(), kProcedureNames[n]) << "procedure " << n;
  }
  EXPECT_EQ(procedureName(Procedure::kSetServer), "SetServer");
  EXPECT_EQ(procedureName(Procedure::kGetAutoPwm), "GetAutoPwm");
}

TEST(CheckedArray, LengthMustAgreeWithItsArray) {
  struct Case {
    std::string array;
    int32_t length;
    bool accepted;
  };
  const Case cases[] = {
      {"abc", 3, true}, {"", 0, true},    {"abc", 2, false}, {"abc", 4, false},
      {"", -1, false},  {"abcd", 4, false /* over the bound of 3 */},
      {"", 2147483647, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkedArray(c.array, c.length, 3).has_value(), c.accepted) << c.array << " " << c.length;
  }
  EXPECT_EQ(*checkedArray("ab", 2, 3), "ab");
}

}  // namespace
}  // namespace osm::rpc
