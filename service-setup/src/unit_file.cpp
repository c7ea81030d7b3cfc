/*
 * Builds the text of each registered file and the escaped pieces that go into it. The unit and
 * list builders pass every command-line value through quotedExecPath or descriptionText; both fold
 * control bytes away, so no value can end its line early. moduleNameInList reads a list file back
 * to find the module to unload.
 */
#include "unit_file.h"

#include <cstdio>

namespace osm::svcsetup {
namespace {

// Matches bytes 0x00 to 0x1f and DEL; bytes from 0x80 up pass through unchanged.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

std::string_view baseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The template with its ExecStart= line (at most one) replaced.
std::string withExecStart(std::string_view unit, std::string_view programPath) {
  std::string out;
  std::size_t start = 0;
  // Walks the template line by line, keeping each '\n'. Every line that begins exactly with
  // ExecStart=, with no leading blank, is replaced; all other lines are copied byte for byte.
  while (start < unit.size()) {
    std::size_t end = unit.find('\n', start);
    end = end == std::string_view::npos ? unit.size() : end + 1;
    const std::string_view line = unit.substr(start, end - start);
    if (line.starts_with("ExecStart=")) {
      out += "ExecStart=" + quotedExecPath(programPath) + "\n";
    } else {
      out += line;
    }
    start = end;
  }
  // Makes the text end in a newline when the template's last line had none.
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

}  // namespace

// Example: the path /opt/a b%$"x becomes "/opt/a b%%$$\"x", and a newline in the path becomes
// \x0a.
std::string quotedExecPath(std::string_view path) {
  std::string out = "\"";
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '%' || c == '$') {
      out += c;
      out += c;
    } else if (isControl(byte)) {
      char buffer[5];
      std::snprintf(buffer, sizeof(buffer), "\\x%02x", byte);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A newline in the service name turns into a space, so x followed by a newline and
// ExecStartPre=... stays inside the single Description= line.
std::string descriptionText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (isControl(static_cast<unsigned char>(c))) {
      out += ' ';
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  return out;
}

std::string programUnitText(std::string_view programPath, std::string_view serviceName, std::string_view engineTemplate) {
  // Only the base name is compared, so any path ending in /osmdataengine gets the engine's
  // template, and its service name is not used.
  if (baseName(programPath) == kEngineProgramName) return withExecStart(engineTemplate, programPath);
  return "[Unit]\n"
         "Description=" + descriptionText(serviceName) + "\n"
         "\n"
         "[Service]\n"
         "Type=simple\n"
         "ExecStart=" + quotedExecPath(programPath) + "\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

std::string moduleListText(std::string_view moduleName, std::string_view serviceName) {
  // The service name goes only into the comment line; the second line is the module name, which
  // moduleNameInList reads back.
  return "# Kernel module registered by svcsetup as \"" + descriptionText(serviceName) + "\"\n" + std::string(moduleName) + "\n";
}

std::string moduleNameInList(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // Skips empty lines and lines starting with '#' or ';'. Any other line is returned whole,
    // including surrounding blanks, and a text of only comments gives an empty name.
    if (!line.empty() && line.front() != '#' && line.front() != ';') return std::string(line);
    start = end + 1;
  }
  return {};
}

}  // namespace osm::svcsetup
