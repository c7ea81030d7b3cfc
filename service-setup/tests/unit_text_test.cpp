// Names, paths and texts that reach systemd: escaping as systemd-escape does,
// and no input that can add a line or a setting to a unit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "file_location.h"
#include "unit_file.h"
#include "unit_name.h"
#include "testing/command_output.h"

namespace osm::svcsetup {
namespace {

struct EscapeCase {
  std::string name;
  std::string escaped;
};

const EscapeCase kEscapeCases[] = {
    {"osm-data-engine", "osm\\x2ddata\\x2dengine"},
    {"OSM Data Engine Service", "OSM\\x20Data\\x20Engine\\x20Service"},
    {"a/b", "a-b"},
    {"../../etc/passwd", "\\x2e.-..-etc-passwd"},
    {"..", "\\x2e."},
    {".hidden", "\\x2ehidden"},
    {"x.y:z_1", "x.y:z_1"},
    {"back\\slash", "back\\x5cslash"},
    {"line\nExecStartPre=/bin/sh", "line\\x0aExecStartPre\\x3d-bin-sh"},
    {"\xc3\xbc", "\\xc3\\xbc"},
};

TEST(UnitName, EscapesAsSystemdEscape) {
  for (const EscapeCase& c : kEscapeCases) EXPECT_EQ(escapeUnitNamePart(c.name), c.escaped) << c.name;
}

// The same table against the machine's own systemd-escape, where there is one.
TEST(UnitName, AgreesWithTheInstalledSystemdEscape) {
  if (std::system("command -v systemd-escape >/dev/null 2>&1") != 0) GTEST_SKIP() << "no systemd-escape here";
  for (const EscapeCase& c : kEscapeCases) {
    if (c.name.find('\n') != std::string::npos || c.name.find('\'') != std::string::npos) continue;
    const std::string command = "systemd-escape -- '" + c.name + "'";
    EXPECT_EQ(osm::testing::commandOutput(command), c.escaped + "\n") << c.name;
  }
}

TEST(UnitName, RefusesEmptyAndOverlongNames) {
  EXPECT_FALSE(serviceUnitName(""));
  EXPECT_EQ(serviceUnitName(std::string(247, 'a')), std::string(247, 'a') + ".service");
  EXPECT_FALSE(serviceUnitName(std::string(248, 'a')));
  EXPECT_FALSE(moduleListName(std::string(100, ' ')));  // 400 bytes once escaped
  EXPECT_EQ(moduleListName("kipmi"), "kipmi.conf");
}

TEST(UnitText, ExecPathIsOneQuotedWordWithNothingExpanded) {
  EXPECT_EQ(quotedExecPath("/usr/sbin/osmdataengine"), "\"/usr/sbin/osmdataengine\"");
  EXPECT_EQ(quotedExecPath("/opt/my prog/a\"b\\c"), "\"/opt/my prog/a\\\"b\\\\c\"");
  EXPECT_EQ(quotedExecPath("/opt/%n/$HOME"), "\"/opt/%%n/$$HOME\"");
  EXPECT_EQ(quotedExecPath("/opt/a\nb"), "\"/opt/a\\x0ab\"");
}

TEST(UnitText, GenericProgramUnitKeepsItsLines) {
  const std::string unit = programUnitText("/opt/a\nExecStartPre=/x", "svc\n[Service]\nUser=%i", "");
  EXPECT_EQ(unit,
            "[Unit]\nDescription=svc [Service] User=%%i\n\n[Service]\nType=simple\n"
            "ExecStart=\"/opt/a\\x0aExecStartPre=/x\"\n\n[Install]\nWantedBy=multi-user.target\n");
}

TEST(UnitText, TheEngineGetsItsOwnUnitWithTheRealPath) {
  const std::string engineUnit = "[Unit]\nDescription=OSM Data Engine Service\n[Service]\nType=notify\nExecStart=@PATH@\n";
  EXPECT_EQ(programUnitText("/usr/sbin/osmdataengine", "osm-data-engine", engineUnit),
            "[Unit]\nDescription=OSM Data Engine Service\n[Service]\nType=notify\nExecStart=\"/usr/sbin/osmdataengine\"\n");
  EXPECT_NE(programUnitText("/usr/sbin/osmdataengine2", "x", engineUnit).find("Type=simple"), std::string::npos);
}

TEST(ModuleName, FromTheModuleFile) {
  EXPECT_EQ(moduleNameOf("/lib/modules/6.1/kernel/drivers/char/ipmi/ipmi_si.ko.xz"), "ipmi_si");
  EXPECT_EQ(moduleNameOf("i2c-dev.ko"), "i2c-dev");
  EXPECT_EQ(moduleNameOf("/tmp/plain"), "plain");
  EXPECT_EQ(moduleNameOf("/tmp/bad name.ko"), "");
  EXPECT_EQ(moduleNameOf("/tmp/.ko"), "");
  EXPECT_EQ(moduleNameInList("# comment\nipmi_si\nother\n"), "ipmi_si");
}

}  // namespace
}  // namespace osm::svcsetup
