// Bytes written as hexadecimal words ("51 01 30", "510130" or both), as the
// board description and the control commands write BMC records.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace osm::boardsim {

// None when a word has an odd number of digits or a non-hex character.
std::optional<std::vector<uint8_t>> parseHexWords(std::span<const std::string> words);
// "51 01 30": two upper-case digits a byte, one blank between.
std::string hexText(std::span<const uint8_t> bytes);

}  // namespace osm::boardsim
