// Runs a test program inside a network namespace of its own: a free port 25 on
// 127.0.0.x and a resolver that asks only the test's DNS server. The program
// re-executes itself through `ip netns exec` (which also binds the namespace's
// resolv.conf over /etc/resolv.conf); the namespace, its processes and its
// /etc/netns entry are removed afterwards, and leftovers of a killed run are
// removed at the next start. Needs root.
#pragma once

#include <functional>

namespace osm::mailpeers {

// Calls `body` inside the namespace (directly when already inside, or when only
// listing the tests) and returns its exit status.
int runInOwnNetworkNamespace(int argc, char** argv, const std::function<int(int, char**)>& body);
bool insideOwnNetworkNamespace();

}  // namespace osm::mailpeers
