// The AUTH LOGIN line format: standard base64 with CR LF after every 60 output
// characters and CR LF at the end; empty input is CR LF alone.
#pragma once

#include <string>
#include <string_view>

namespace osm::act {

std::string encodeAuthLine(std::string_view text);

}  // namespace osm::act
