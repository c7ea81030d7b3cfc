/*
 * Splits a line into words, reads whole words as unsigned or floating numbers, and takes the value
 * out of key=value words. Each helper returns an empty optional rather than throwing when its
 * input does not fit, and leaves it to the caller to turn that into a message.
 */
#include "text_tokens.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace osm::boardsim {

std::optional<std::vector<std::string>> tokenize(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    // '#' is only tested where a word begins, so a '#' inside a word (a#b) or after an opening
    // quote stays part of the word.
    if (line[i] == '#') break;
    std::string word;
    bool quoted = false;
    // Quotes may open and close anywhere in a word and are dropped, so x"a b"y gives the word "xa
    // by", and a bare "" gives an empty word.
    while (i < line.size() && (quoted || !std::isspace(static_cast<unsigned char>(line[i])))) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else {
        word += line[i];
      }
      ++i;
    }
    // A line that ends inside quotes is refused whole, not cut at the last word.
    if (quoted) return std::nullopt;
    words.push_back(std::move(word));
  }
  return words;
}

std::optional<uint32_t> parseUnsigned(std::string_view word, uint32_t max) {
  int base = 10;
  // "0x" on its own is too short to count as a prefix and then fails as a decimal, and a leading
  // '-' is refused because from_chars into an unsigned type accepts no sign.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    word.remove_prefix(2);
    base = 16;
  }
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  // The word is parsed into 64 bits and compared with max before narrowing, so an oversized word
  // such as 0x10000 is refused rather than wrapped; digits past 64 bits fail through the errc
  // check.
  if (word.empty() || ec != std::errc{} || end != word.data() + word.size() || value > max) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::optional<double> parseDouble(std::string_view word) {
  double value = 0;
  // from_chars also accepts spellings like "inf" and "nan", which the isfinite check then refuses.
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || ec != std::errc{} || end != word.data() + word.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<std::string_view> optionValue(std::string_view word, std::string_view key) {
  // The key must be followed right away by '=', so "scale=5" matches key "scale" but "scaled=5"
  // does not; "scale=" yields an empty value, not none.
  if (word.size() <= key.size() || !word.starts_with(key) || word[key.size()] != '=') return std::nullopt;
  return word.substr(key.size() + 1);
}

}  // namespace osm::boardsim
