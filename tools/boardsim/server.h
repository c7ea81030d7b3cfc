// The simulator's event loop: the device socket (framed driver requests, many
// connections at once), the control socket (one command per connection), the
// stop signals and a one-second tick for the chips' timers. One thread.
#pragma once

#include <string>

#include "board.h"

namespace osm::boardsim {

// Serves `board` until SIGTERM or SIGINT; removes both sockets on the way out.
// Returns the process exit code (0 on a clean stop).
int serve(Board& board, const std::string& socketPath);

}  // namespace osm::boardsim
