// The three command forms: -iw FILE SERVICE, -id FILE SERVICE, -u SERVICE.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace osm::svcsetup {

enum class ServiceKind { program, driver };

struct InstallCommand {
  ServiceKind kind;
  std::string file;
  std::string serviceName;
};

struct UninstallCommand {
  std::string serviceName;
};

// Which usage text a command line that fits no form earns.
enum class UsageText {
  wrongCount,  // fewer than 2 or more than 3 arguments: "<service binary name>"
  noForm,      // 2 or 3 arguments that match no form: "<service binary path>"
};

using Command = std::variant<InstallCommand, UninstallCommand, UsageText>;

// `arguments` excludes the program name. Options match whole and case-sensitively.
Command parseCommandLine(std::span<const std::string_view> arguments);

std::string_view usageText(UsageText which);

}  // namespace osm::svcsetup
