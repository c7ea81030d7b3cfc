/*
 * Converts between hex words and bytes: parsing joins all words into one byte vector, two digits
 * per byte, and printing writes each byte back as two upper-case digits.
 */
#include "hex_bytes.h"

#include <cstdio>

namespace osm::boardsim {
namespace {

// -1 marks a non-hex character, which the caller rejects.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> parseHexWords(std::span<const std::string> words) {
  std::vector<uint8_t> bytes;
  for (const std::string& word : words) {
    // Rejecting odd lengths first keeps word[i + 1] inside the word.
    if (word.size() % 2 != 0) return std::nullopt;
    for (size_t i = 0; i < word.size(); i += 2) {
      const int high = hexDigit(word[i]), low = hexDigit(word[i + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      // For example, "3a" gives 3 << 4 | 10 = 3Ah.
      bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
  }
  // An empty word list gives an empty vector, not nullopt.
  return bytes;
}

std::string hexText(std::span<const uint8_t> bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Room for two digits and the terminator.
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", bytes[i]);
    if (i) text += ' ';
    text += byte;
  }
  return text;
}

}  // namespace osm::boardsim
