/*
 * Turns svcsetup's arguments into an install, an uninstall or a usage choice. The count is checked
 * first, so a wrong count and an unmatched form earn different usage texts.
 */
#include "command_line.h"

namespace osm::svcsetup {

Command parseCommandLine(std::span<const std::string_view> arguments) {
  if (arguments.size() < 2 || arguments.size() > 3) return UsageText::wrongCount;
  const std::string_view option = arguments[0];
  // For example, {"-iw","a","b"} installs program a as service b, while {"-u","a","b"} has three
  // arguments and fits no form.
  if (arguments.size() == 3 && (option == "-iw" || option == "-id")) {
    return InstallCommand{option == "-iw" ? ServiceKind::program : ServiceKind::driver, std::string(arguments[1]),
                          std::string(arguments[2])};
  }
  if (arguments.size() == 2 && option == "-u") return UninstallCommand{std::string(arguments[1])};
  return UsageText::noForm;
}

std::string_view usageText(UsageText which) {
  if (which == UsageText::wrongCount) {
    return "Usage:\tsvcsetup -i <service binary name> <service name>\n"
           "\tsvcsetup -u <service name>\n";
  }
  return "Usage:\tsvcsetup -i <service binary path> <service name>\n"
         "\tsvcsetup -u <service name>\n";
}

}  // namespace osm::svcsetup
