/*
 * Finds a password in a fixed order: the first line of a named file, else an environment variable,
 * else a prompt on the controlling terminal with echo switched off and then restored. On failure
 * it returns nullopt and writes a message into error.
 */
#include "password_source.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "unique_fd.h"

namespace osm::ctl {
namespace {

std::optional<std::string> fromTerminal(const std::string& prompt, std::string& error) {
  const UniqueFd tty(::open("/dev/tty", O_RDWR | O_CLOEXEC));
  if (!tty) {
    error = "no password: give --password-file or set the password variable (no terminal to ask on)";
    return std::nullopt;
  }
  [[maybe_unused]] ssize_t n = ::write(tty.get(), prompt.data(), prompt.size());
  termios saved{};
  // If the terminal attributes cannot be read, the password is still read, only with echo left on.
  const bool haveTermios = ::tcgetattr(tty.get(), &saved) == 0;
  if (haveTermios) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(tty.get(), TCSAFLUSH, &quiet);
  }
  std::string password;
  char c = 0;
  while (::read(tty.get(), &c, 1) == 1 && c != '\n') password.push_back(c);
  // The saved settings come back whether reading stopped at a newline, at end of input or on an
  // error.
  if (haveTermios) ::tcsetattr(tty.get(), TCSAFLUSH, &saved);
  n = ::write(tty.get(), "\n", 1);
  return password;
}

}  // namespace

std::optional<std::string> readPassword(const std::optional<std::string>& file, const std::string& variable,
                                        const std::string& prompt, std::string& error) {
  if (file) {
    std::ifstream in(*file);
    std::string line;
    if (!in || !std::getline(in, line)) {
      error = "cannot read a password from " + *file;
      return std::nullopt;
    }
    // getline has already dropped the newline, so this removes only the CR of a CRLF file. An
    // empty file makes getline fail and is reported as an error.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  if (const char* value = std::getenv(variable.c_str()); value != nullptr) return std::string(value);
  return fromTerminal(prompt, error);
}

}  // namespace osm::ctl
