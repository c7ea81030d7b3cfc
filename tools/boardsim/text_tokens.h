// Splitting and number parsing shared by the board description and the control
// commands: whitespace-separated words, double quotes around words with spaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace osm::boardsim {

// Words of a line; a '#' outside quotes starts a comment. None on an unclosed quote.
std::optional<std::vector<std::string>> tokenize(std::string_view line);
// Decimal or 0x-prefixed hexadecimal, the whole word, at most `max`.
std::optional<uint32_t> parseUnsigned(std::string_view word, uint32_t max = UINT32_MAX);
std::optional<double> parseDouble(std::string_view word);
// "key=value" words: the value when the word starts with key=.
std::optional<std::string_view> optionValue(std::string_view word, std::string_view key);

}  // namespace osm::boardsim
