// Server replies are outside input: framing and code reading take any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "smtp_connection.h"
#include "smtp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  osm::act::isCompleteReply(reply);
  osm::act::replyCode(reply);
  return 0;
}
