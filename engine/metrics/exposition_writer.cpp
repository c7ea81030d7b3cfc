/*
 * Builds Prometheus text exposition in one growing string. family appends a family's HELP and TYPE
 * lines, and each sample after it appends one line: the name, optional braced labels, then the
 * value. Label values first pass a UTF-8 check that swaps each byte not starting a well-formed
 * sequence for U+FFFD, and are then escaped. Whole sample values print as plain integers. The
 * caller keeps the order: a family's header lines, then its samples.
 */
#include "exposition_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace osm::engine::metrics {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `text`, 0 when it
// is not one (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  // Past the end counts as not a continuation, so a sequence cut short at the end of the text
  // yields 0 instead of reading beyond it.
  const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  // Callers pass non-empty text; byte(0) itself has no bounds check.
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  // Leads C0 and C1 are left out because they can only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    // E0 followed by a byte below A0 would encode a code point under U+0800 in three bytes; for
    // example, E0 80 80 is U+0000.
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    // F0 with a second byte below 90 is a code point under U+10000, and F4 with 90 or more is
    // above U+10FFFF.
    if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

// HELP text escapes backslash and line feed only.
std::string escapeHelp(std::string_view help) {
  std::string out;
  for (const char c : help) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string escapeLabelValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  while (!value.empty()) {
    const std::size_t length = utf8SequenceLength(value);
    // A lone 0xFF becomes EF BF BD and scanning resumes at the next byte, so each bad byte costs
    // exactly one replacement.
    if (length == 0) {
      out += kReplacementCharacter;
      value.remove_prefix(1);
      continue;
    }
    if (length == 1) {
      switch (value.front()) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        default: out += value.front(); break;
      }
    } else {
      // Multi-byte sequences are copied unchanged; only single ASCII bytes can need escaping.
      out.append(value.substr(0, length));
    }
    value.remove_prefix(length);
  }
  return out;
}

std::string formatSampleValue(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  std::array<char, 32> buffer{};
  // Whole numbers (counts, timestamps) as plain integers, the rest in the
  // shortest form that reads back the same.
  constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
  // The 2^53 bound keeps the int64 cast exact and in range; 1e15 then prints as 1000000000000000
  // rather than in exponent form.
  if (value == std::trunc(value) && std::fabs(value) < kExactIntegers) {
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<int64_t>(value));
    // A failed conversion prints NaN rather than a partial number.
    return error == std::errc{} ? std::string(buffer.data(), end) : "NaN";
  }
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return error == std::errc{} ? std::string(buffer.data(), end) : "NaN";
}

void ExpositionWriter::family(std::string_view name, std::string_view help, MetricType type) {
  text_.append("# HELP ").append(name).append(" ").append(escapeHelp(help)).append("\n");
  // Only two types can be written: anything not kCounter is declared a gauge.
  text_.append("# TYPE ").append(name).append(type == MetricType::kCounter ? " counter\n" : " gauge\n");
}

void ExpositionWriter::sample(std::string_view name, std::initializer_list<Label> labels, double value) {
  text_.append(name);
  // With no labels, the value follows the name after one space, as in "up 1".
  if (labels.size() != 0) {
    text_ += '{';
    bool first = true;
    for (const auto& [label, labelValue] : labels) {
      if (!first) text_ += ',';
      first = false;
      text_.append(label).append("=\"").append(escapeLabelValue(labelValue)).append("\"");
    }
    text_ += '}';
  }
  text_.append(" ").append(formatSampleValue(value)).append("\n");
}

}  // namespace osm::engine::metrics
