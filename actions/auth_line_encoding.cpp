/*
 * Encodes text as standard padded base64 and breaks the result into lines of 60 characters, each
 * ended by CR LF, as the AUTH LOGIN exchange sends them.
 */
#include "auth_line_encoding.h"

#include <cstdint>

namespace osm::act {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kCharsPerLine = 60;

std::string base64(std::string_view text) {
  std::string out;
  // Four output characters for each started group of three input bytes, e.g. 5 bytes reserve 8.
  out.reserve((text.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= text.size(); i += 3) {
    // Three bytes packed big-endian into 24 bits, then read as four 6-bit indexes into the
    // alphabet.
    uint32_t n = uint32_t(uint8_t(text[i])) << 16 | uint32_t(uint8_t(text[i + 1])) << 8 | uint8_t(text[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(n >> shift) & 0x3F];
  }
  // With two bytes left the tail is three characters and one '='; with one byte left it is two
  // characters and "==".
  size_t rest = text.size() - i;
  if (rest == 0) return out;
  uint32_t n = uint32_t(uint8_t(text[i])) << 16;
  if (rest == 2) n |= uint32_t(uint8_t(text[i + 1])) << 8;
  out += kAlphabet[(n >> 18) & 0x3F];
  out += kAlphabet[(n >> 12) & 0x3F];
  out += rest == 2 ? kAlphabet[(n >> 6) & 0x3F] : '=';
  out += '=';
  return out;
}

}  // namespace

std::string encodeAuthLine(std::string_view text) {
  std::string encoded = base64(text);
  std::string line;
  for (size_t i = 0; i < encoded.size(); ++i) {
    line += encoded[i];
    // An encoding of exactly 60 characters therefore ends with two CR LF pairs: this one and the
    // final one.
    if ((i + 1) % kCharsPerLine == 0) line += "\r\n";
  }
  line += "\r\n";
  return line;
}

}  // namespace osm::act
