// osm-boardsim: the board simulator behind the "sim:PATH" device backend.
//
//   osm-boardsim --board FILE --socket PATH [--verbose]
//   osm-boardsim --board FILE --check
//   osm-boardsim ctl --socket PATH COMMAND...
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board_file.h"
#include "control_wire.h"
#include "log.h"
#include "server.h"

namespace {

using namespace osm::boardsim;

// Prints the usage text to stderr and returns 2, the same status main uses for an unreadable board
// file.
int usage() {
  std::fputs(
      "usage: osm-boardsim --board FILE --socket PATH [--verbose]\n"
      "       osm-boardsim --board FILE --check\n"
      "       osm-boardsim ctl --socket PATH COMMAND...   (ctl ... help lists the commands)\n",
      stderr);
  return 2;
}

// argv[1] is "ctl", argv[2] must be "--socket" and argv[3] names the device socket. At least one
// command word must follow. Output goes to stdout with status 0, and any failure, delivered or
// not, goes to stderr with status 1.
int control(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[2], "--socket") != 0) return usage();
  const std::vector<std::string> words(argv + 4, argv + argc);
  const ControlReply reply = sendControl(argv[3], words);
  if (!reply.ok) {
    std::fprintf(stderr, "osm-boardsim ctl: %s\n", reply.text.c_str());
    return 1;
  }
  std::fputs(reply.text.c_str(), stdout);
  return 0;
}

}  // namespace

// Options may come in any order. An unknown word, or --board or --socket without a following
// value, ends in usage.
int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "ctl") == 0) return control(argc, argv);
  std::string boardPath, socketPath;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--board" && i + 1 < argc) {
      boardPath = argv[++i];
    } else if (arg == "--socket" && i + 1 < argc) {
      socketPath = argv[++i];
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--verbose") {
      setLogThreshold(Level::Debug);
    } else {
      return usage();
    }
  }
  // A socket path is required only when not checking.
  if (boardPath.empty() || (socketPath.empty() && !check)) return usage();
  std::string error;
  auto board = readBoardFile(boardPath, error);
  if (!board) {
    logLine(Level::Error, error);
    return 2;
  }
  // With --check, exit status 0 means the board file loaded.
  if (check) return 0;
  logLine(Level::Info, "board " + boardPath + ": " + std::to_string(board->chips().size()) + " chips, " +
                           std::to_string(board->sensors().size()) + " sensors");
  return serve(*board, socketPath);
}
