// DNS answers come from the network: decoding one must never read past it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "delivery_addresses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  osm::act::decodeMxAnswer(std::span(data, size), "pref.test");
  return 0;
}
