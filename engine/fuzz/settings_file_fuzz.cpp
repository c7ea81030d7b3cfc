// "osmde.cfg" from any bytes: values stay within their bounds and what the
// engine writes back reads back as the same settings.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "settings_file.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// A written value keeps only its first line.
std::string firstLine(const std::string& value) { return value.substr(0, value.find_first_of("\r\n")); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace osm::engine;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  EngineSettings read = parseSettings(in);
  for (const std::string* value : {&read.emailAddress, &read.smtpServer}) {
    require(value->size() <= kMaxSettingLength);
    require(value->find('\0') == std::string::npos && value->find('\n') == std::string::npos);
  }
  read.emailAddress = firstLine(read.emailAddress);
  read.smtpServer = firstLine(read.smtpServer);
  std::istringstream written(formatSettings(read));
  require(parseSettings(written) == read);
  return 0;
}
