/*
 * Wraps the engine's C exports for LibraryEngineClient. Most methods pass their arguments straight
 * through, turning std::string into C text and references into pointers, and return the export's
 * result code unchanged. Text that comes back is copied out of zeroed buffers one character longer
 * than the size passed in, so a copy ends inside the buffer even when no terminator was written.
 * Returned text is copied only when the export reports 1, so on other results the caller's string
 * keeps its old contents.
 */
#include <array>
#include <cstring>

#include "engine_client.h"
#include "osmextension.h"

namespace osm::console {
namespace {

// Capacity passed to the exports; each buffer gets one extra zeroed character.
constexpr int kTextBuffer = 32;

// The text a length-reporting export wrote into a 32-character buffer.
int askText(int (*query)(int, char*, int*), int index, std::string& text) {
  // length carries the capacity in and the written length out; a reported 40 is clamped to 32 and
  // a negative one to 0, and strnlen then stops at the first zero within that length, so text "CPU
  // Temp" with a reported 40 keeps 8 characters.
  std::array<char, kTextBuffer + 1> buffer{};
  int length = kTextBuffer;
  const int result = query(index, buffer.data(), &length);
  if (result == 1) {
    if (length < 0) length = 0;
    if (length > kTextBuffer) length = kTextBuffer;
    text.assign(buffer.data(), ::strnlen(buffer.data(), static_cast<std::size_t>(length)));
  }
  return result;
}

}  // namespace

// Drops a trailing port only when everything after the last colon is one or more digits, e.g.
// "srv:8080" gives "srv", while "srv:", "srv:ab" and "srv" come back unchanged.
std::string hostOfServer(const std::string& server) {
  const auto colon = server.rfind(':');
  if (colon == std::string::npos || colon + 1 == server.size()) return server;
  for (std::size_t i = colon + 1; i < server.size(); ++i) {
    if (server[i] < '0' || server[i] > '9') return server;
  }
  return server.substr(0, colon);
}

int LibraryEngineClient::setServer(const std::string& user, const std::string& domain, const std::string& password,
                                   const std::string& server) {
  return SetServer(user.c_str(), domain.c_str(), password.c_str(), server.c_str());
}

int LibraryEngineClient::getBoardModel(int& model) { return GetBoardModel(&model); }

bool LibraryEngineClient::getServerPhysicalAddr(const std::string& server, std::string& address) {
  // The lookup concerns the host; a port the server text names is for the engine's binding.
  std::array<char, 18> text{};
  // A zero result means no address was found; address is then left as it was.
  if (GetServerPhysicalAddr(hostOfServer(server).c_str(), text.data()) == 0) return false;
  // strnlen is bounded by the buffer size, so an address filling all 18 characters without a
  // terminator is still copied safely.
  address.assign(text.data(), ::strnlen(text.data(), text.size()));
  return true;
}

int LibraryEngineClient::wakeServerOnLan(const std::string& physicalAddress) {
  return WakeServerOnLAN(physicalAddress.c_str());
}

int LibraryEngineClient::customCmdWithInt(int command, int& value) { return CustomCmdWithInt(command, &value); }
int LibraryEngineClient::getSdrEntryCount() { return GetSdrEntryCount(); }

int LibraryEngineClient::getSensorUnit(int index, std::string& unit) {
  return askText(&GetSensorUnitbyNum, index, unit);
}

int LibraryEngineClient::getSensorName(int index, std::string& name) {
  return askText(&GetSensorNamebyNum, index, name);
}

int LibraryEngineClient::getSensorPos(int index, SensorPosition& p) {
  return GetSensorPosByNum(index, &p.left, &p.top, &p.width, &p.height);
}

int LibraryEngineClient::getSensorLimit(int index, double& upper, double& lower) {
  return GetSensorLimitbyNum(index, &upper, &lower);
}

int LibraryEngineClient::getSensorPwm(int index, std::uint8_t& pwm) { return GetSensorPwmByNum(index, &pwm); }

int LibraryEngineClient::getSensorFlags(int index, AlertFlags& f) {
  return GetSensorFlagByNum(index, &f.beep, &f.mail, &f.reboot, &f.powerDown);
}

// Both strings are replaced together, and only on result 1, each clamped and cut at its first zero
// the same way askText does it.
int LibraryEngineClient::getEmailAddress(std::string& address, std::string& server) {
  std::array<char, kTextBuffer + 1> addressBuffer{}, serverBuffer{};
  int addressLength = kTextBuffer, serverLength = kTextBuffer;
  const int result = GetEmailAddress(addressBuffer.data(), &addressLength, serverBuffer.data(), &serverLength);
  if (result == 1) {
    const auto keep = [](const auto& buffer, int length) {
      if (length < 0) length = 0;
      if (length > kTextBuffer) length = kTextBuffer;
      return std::string(buffer.data(), ::strnlen(buffer.data(), static_cast<std::size_t>(length)));
    };
    address = keep(addressBuffer, addressLength);
    server = keep(serverBuffer, serverLength);
  }
  return result;
}

int LibraryEngineClient::getAutoPwm(int& on) { return GetAutoPwm(1, &on); }
int LibraryEngineClient::getWatchdog() { return GetWatchdog(); }
int LibraryEngineClient::putWatchdog() { return PutWatchdog(); }
int LibraryEngineClient::getSensorValue(int index, double& value) { return GetSensorValueByNum(index, &value); }
int LibraryEngineClient::getFanDuty(int index, std::uint8_t& duty) { return GetFanDutyByNum(index, &duty); }

int LibraryEngineClient::setSensorLimit(int index, double upper, double lower) {
  return SetSensorLimitbyNum(index, upper, lower);
}
int LibraryEngineClient::commitSdr() { return CommitSDR(); }
int LibraryEngineClient::setSensorFlags(int index, const AlertFlags& f) {
  return SetSensorFlagByNum(index, f.beep, f.mail, f.reboot, f.powerDown);
}
int LibraryEngineClient::setFanPwm(int index, std::uint8_t first, std::uint8_t second) {
  return SetFanPWMByNum(index, first, second);
}

// Each string travels as 8-bit text with its number of bytes.
int LibraryEngineClient::setEmailAddress(const std::string& address, const std::string& server) {
  return SetEmailAddress(address.c_str(), static_cast<int>(address.size()), server.c_str(),
                         static_cast<int>(server.size()));
}
int LibraryEngineClient::testEmailSetting(const std::string& address, const std::string& server) {
  return TestEmailSetting(address.c_str(), static_cast<int>(address.size()), server.c_str(),
                          static_cast<int>(server.size()));
}

// Unlike askText, this copies exactly the reported length without stopping at a zero, so any zero
// bytes inside that length stay in the path.
int LibraryEngineClient::getAlertLogFromFile(std::string& path) {
  constexpr int kPathBuffer = 512;
  std::array<char, kPathBuffer + 1> buffer{};
  int length = kPathBuffer;
  const int result = GetAlertLogFromFile(buffer.data(), &length);
  if (result == 1) {
    if (length < 0) length = 0;
    if (length > kPathBuffer) length = kPathBuffer;
    path.assign(buffer.data(), static_cast<std::size_t>(length));
  }
  return result;
}
int LibraryEngineClient::clearAlertLogFile() { return ClearAlertLogFile(); }
int LibraryEngineClient::setAutoPwm(int on) { return SetAutoPwm(1, on); }
int LibraryEngineClient::setWatchdog(int minutes) { return SetWatchdog(minutes, 1); }
int LibraryEngineClient::kivoShutdown() { return KivoShutdown(); }
int LibraryEngineClient::kivoReboot() { return KivoReboot(); }

}  // namespace osm::console
