// main() for test programs that need the mail peers: the whole program runs in a
// network namespace of its own.
#include <gtest/gtest.h>

#include "network_namespace.h"

int main(int argc, char** argv) {
  return osm::mailpeers::runInOwnNetworkNamespace(argc, argv, [](int n, char** args) {
    testing::InitGoogleTest(&n, args);
    return RUN_ALL_TESTS();
  });
}
