/*
 * Parses osmctl's argument vector into CtlOptions and holds the help text. Leading options come
 * first, then the command name, and every word after that is kept as the command's arguments.
 * Parsing stops at the first word not starting with "--", so options written after the command
 * reach it as plain arguments.
 */
#include "ctl_options.h"

namespace osm::ctl {

// Printed for --help and after every parse error.
const char* const kCtlUsage =
    "usage: osmctl [options] COMMAND [ARGS]\n"
    "options:\n"
    "  --server HOST[:PORT]   the engine's machine (default: this machine, over its local socket)\n"
    "  --user NAME            log on as NAME (over TLS); the password comes from --password-file,\n"
    "                         the variable named by --password-env (default OSM_PASSWORD), or a prompt\n"
    "  --domain DOMAIN        the account's domain (default: the server's own accounts)\n"
    "  --password-file FILE   first line of FILE is the password\n"
    "  --password-env NAME    variable holding the password\n"
    "  --json                 machine-readable output\n"
    "  --yes                  do not ask before reboot or power-down\n"
    "commands:\n"
    "  board                              board model code and number of sensors\n"
    "  sensors                            readings, limits, alert flags and status of every sensor\n"
    "  watch [SECONDS [COUNT]]            readings again every SECONDS (default 2), COUNT times\n"
    "  set-limits INDEX UPPER LOWER       new critical limits (then: commit)\n"
    "  set-flags INDEX BEEP MAIL REBOOT POWERDOWN   alert flags, each 0 or 1\n"
    "  commit                             write changed limits back to the board configuration\n"
    "  alert-log [show|clear]             the engine's alert log\n"
    "  mail [show]                        alert mail recipients and server\n"
    "  mail set ADDRESSES SERVER | mail test ADDRESSES SERVER\n"
    "  monitor-period SECONDS\n"
    "  watchdog [show] | watchdog set MINUTES | watchdog stop\n"
    "  auto-fan [show|on|off]\n"
    "  reboot | power-down                asks first unless --yes\n"
    "  wake PHYSICAL-ADDRESS              Wake-on-LAN (six packets)\n"
    "  address HOST                       a host's physical address, if it answers now\n"
    "  sel                                the BMC's event log: time, sensor, event\n"
    "  fru                                the BMC's inventory fields (chassis, board, product)\n"
    "on the BMC server itself (the BMC of $OSM_IPMI; no engine needed):\n"
    "  sdr update FILE                    replace the BMC's SDR repository from a description file\n"
    "  fru update FILE                    rewrite the BMC's FRU area from a description file\n"
    "  firmware flash IMAGE               flash the BMC's firmware from S-records, with a progress bar\n"
    "exit codes: 0 done, 2 usage, 3 logon refused, 4 engine not reachable or call failed,\n"
    "            5 the engine refused the operation, 6 cancelled\n";

// Returns nullopt with error set for an unknown option, a missing value, --password or a missing
// command. --help alone is allowed without a command and leaves the command empty. A repeated
// option keeps its last value.
std::optional<CtlOptions> parseCtlOptions(const std::vector<std::string>& args, std::string& error) {
  CtlOptions options;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Any word starting with "--", including a bare "--", is treated as an option.
    if (arg.rfind("--", 0) != 0) break;
    // Consumes the next word as the option's value by advancing i, so the loop resumes after it;
    // at the end of args, it sets error and returns nullopt instead.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--yes") {
      options.assumeYes = true;
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--password") {
      error = "a password is never taken from the command line: use --password-file, $OSM_PASSWORD or the prompt";
      return std::nullopt;
    } else if (arg == "--server" || arg == "--user" || arg == "--domain" || arg == "--password-file" ||
               arg == "--password-env") {
      auto v = value();
      if (!v) return std::nullopt;
      if (arg == "--server") options.server = *v;
      if (arg == "--user") options.user = *v;
      if (arg == "--domain") options.domain = *v;
      if (arg == "--password-file") options.passwordFile = *v;
      if (arg == "--password-env") options.passwordVariable = *v;
    } else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  if (i < args.size()) {
    options.command = args[i];
    // Everything after the command, including words that start with "--", becomes its arguments.
    options.arguments.assign(args.begin() + static_cast<long>(i) + 1, args.end());
  } else if (!options.help) {
    error = "no command given";
    return std::nullopt;
  }
  return options;
}

}  // namespace osm::ctl
