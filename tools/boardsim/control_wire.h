// The control socket (PATH.ctl beside the device socket): one command per
// connection. The client sends the command words on one line, quoting words
// that hold spaces; the server answers "ok" or "error: REASON" on the first
// line, then the command's output, and closes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace osm::boardsim {

std::string controlSocketPath(const std::string& deviceSocketPath);
// None when a word cannot travel (a double quote or a line break in it).
std::optional<std::string> encodeControlLine(const std::vector<std::string>& words);

struct ControlReply {
  bool delivered = false;  // false: no simulator answered
  bool ok = false;
  std::string text;  // the output, or the reason of the failure
};

ControlReply sendControl(const std::string& deviceSocketPath, const std::vector<std::string>& words);

}  // namespace osm::boardsim
