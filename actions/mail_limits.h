// Sizes the mail path must respect on the wire, and the checks that keep outside
// text from changing what an SMTP command or header line means.
#pragma once

#include <cstddef>
#include <string_view>

namespace osm::act {

inline constexpr size_t kMaxBodyLine = 1021;        // the line, CR LF and a terminator fit 1,024
inline constexpr size_t kMaxHeaderLine = 255;       // as sent, CR LF included
inline constexpr size_t kMaxRecipientAddress = 255;
inline constexpr size_t kMaxServerName = 127;
inline constexpr size_t kMaxCredential = 183;       // its base64 line, breaks included, fits 255
inline constexpr size_t kToLineSoftLimit = 1020;    // recipients are named while the line is shorter

inline bool hasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace osm::act
