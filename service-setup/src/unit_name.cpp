/*
 * Escapes a service name into one file-name-safe unit name part and appends the .service or .conf
 * suffix, refusing names that are empty or too long after escaping.
 */
#include "unit_name.h"

#include <cstdio>

namespace osm::svcsetup {
namespace {

// Letters, digits, ':', '_' and '.' are kept; every other byte except '/' is hex-escaped.
bool keptAsIs(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
         c == '.';
}

void appendHexEscape(std::string& out, char c) {
  char buffer[5];
  std::snprintf(buffer, sizeof(buffer), "\\x%02x", static_cast<unsigned char>(c));
  out += buffer;
}

// The length is checked after escaping, which can turn one byte into four: 300 'x' bytes give 308
// characters with .service and are refused.
std::optional<std::string> withSuffix(std::string_view serviceName, std::string_view suffix) {
  if (serviceName.empty()) return std::nullopt;
  std::string name = escapeUnitNamePart(serviceName);
  name += suffix;
  if (name.size() > kMaxUnitNameLength) return std::nullopt;
  return name;
}

}  // namespace

std::string escapeUnitNamePart(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i == 0 && c == '.') {
      appendHexEscape(out, c);  // no hidden files, no "." or ".."
    } else if (c == '/') {
      // '/' maps to '-', which is why a literal '-' is escaped: ../escaped becomes \x2e.-escaped,
      // and disk-watch becomes disk\x2dwatch.
      out += '-';
    } else if (keptAsIs(c)) {
      out += c;
    } else {
      appendHexEscape(out, c);  // '-', '\\', blanks, control bytes, every non-ASCII byte
    }
  }
  return out;
}

std::optional<std::string> serviceUnitName(std::string_view serviceName) { return withSuffix(serviceName, ".service"); }

std::optional<std::string> moduleListName(std::string_view serviceName) { return withSuffix(serviceName, ".conf"); }

}  // namespace osm::svcsetup
