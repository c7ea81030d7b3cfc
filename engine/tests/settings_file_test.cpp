// "osmde.cfg": reading, writing, and what the engine does with it at start and stop.
#include "settings_file.h"

#include <gtest/gtest.h>

#include <sstream>

namespace osm::engine {
namespace {

using namespace std::string_literals;

EngineSettings parsed(const std::string& text) {
  std::istringstream in(text);
  return parseSettings(in);
}

// These cases show: a repeated key keeps its last value, and any non-zero autopwm is true. Keys
// must start the line in lower case. A final line without a break is read. CR is kept, and NUL
// ends a value. Values stop at 511 characters, and unreadable lines are ignored.
TEST(SettingsFile, ParsesKeysAsWritten) {
  struct Case {
    std::string text;
    EngineSettings settings;
  };
  const Case cases[] = {
      {"emailaddr=a@b\n", {"a@b", "", false}},
      {"emailaddr=x@y\nsmtpserver=mx1\nsmtpserver=mx2\n", {"x@y", "mx2", false}},
      {"autopwm=1\n", {"", "", true}},
      {"autopwm=0\n", {"", "", false}},
      {"autopwm=10\n", {"", "", true}},
      {" emailaddr=indented\nEMAILADDR=upper\n", {"", "", false}},
      {"smtpserver=last line without break", {"", "last line without break", false}},
      {"emailaddr=cr kept\r\n", {"cr kept\r", "", false}},
      {"emailaddr=zero\0tail\n"s, {"zero", "", false}},
      {"emailaddr=" + std::string(600, 'a') + "\n", {std::string(511, 'a'), "", false}},
      {"\x01\xff\xfe\0\0garbage\n\n\x7f"s, {"", "", false}},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.settings) << c.text;
}

// Only non-empty strings are written, and autopwm only when it is true. A value is cut at its
// first line break. Formatting and then parsing gives back the same settings.
TEST(SettingsFile, FormatsPresentKeysInOrder) {
  EXPECT_EQ(formatSettings({"a@b", "mx", true}), "emailaddr=a@b\nsmtpserver=mx\nautopwm=1\n");
  EXPECT_EQ(formatSettings({"", "mx", false}), "smtpserver=mx\n");
  EXPECT_EQ(formatSettings({"", "", false}), "");
  // A value with a line break cannot forge a line of its own.
  EXPECT_EQ(formatSettings({"a@b\nautopwm=1", "", false}), "emailaddr=a@b\n");
  for (const EngineSettings& s : {EngineSettings{"a@b, c@d", "10.0.0.1", true}, EngineSettings{"", "", true}}) {
    EXPECT_EQ(parsed(formatSettings(s)), s);
  }
}

}  // namespace
}  // namespace osm::engine
