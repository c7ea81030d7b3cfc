// Everything the console asks of a server's engine, one member per export of
// libosmextension.so that the console uses. The console talks to this
// interface so that its windows and worker can also run against a scripted
// engine; LibraryEngineClient is the real one.
#pragma once

#include <cstdint>
#include <string>

namespace osm::console {

struct SensorPosition {
  int left = 0, top = 0, width = 0, height = 0;
};

// Always in this order in every call that carries them.
struct AlertFlags {
  int beep = 0, mail = 0, reboot = 0, powerDown = 0;
  bool operator==(const AlertFlags&) const = default;
};

class EngineClient {
 public:
  virtual ~EngineClient() = default;

  // Logon and reachability.
  virtual int setServer(const std::string& user, const std::string& domain, const std::string& password,
                        const std::string& server) = 0;
  virtual int getBoardModel(int& model) = 0;
  // True with the "XX-XX-XX-XX-XX-XX" text when the server answers now.
  virtual bool getServerPhysicalAddr(const std::string& server, std::string& address) = 0;
  virtual int wakeServerOnLan(const std::string& physicalAddress) = 0;
  virtual int customCmdWithInt(int command, int& value) = 0;

  // The sensor table. Texts are asked for with a 32-character buffer.
  virtual int getSdrEntryCount() = 0;
  virtual int getSensorUnit(int index, std::string& unit) = 0;
  virtual int getSensorName(int index, std::string& name) = 0;
  virtual int getSensorPos(int index, SensorPosition& position) = 0;
  virtual int getSensorLimit(int index, double& upper, double& lower) = 0;
  virtual int getSensorPwm(int index, std::uint8_t& pwm) = 0;
  virtual int getSensorFlags(int index, AlertFlags& flags) = 0;

  // Engine settings.
  virtual int getEmailAddress(std::string& address, std::string& server) = 0;
  virtual int getAutoPwm(int& on) = 0;
  virtual int getWatchdog() = 0;
  virtual int putWatchdog() = 0;

  // Readings.
  virtual int getSensorValue(int index, double& value) = 0;
  virtual int getFanDuty(int index, std::uint8_t& duty) = 0;

  // Changes: thresholds and flags of one sensor, the records committed, the fan duty.
  virtual int setSensorLimit(int index, double upper, double lower) = 0;
  virtual int commitSdr() = 0;
  virtual int setSensorFlags(int index, const AlertFlags& flags) = 0;
  virtual int setFanPwm(int index, std::uint8_t first, std::uint8_t second) = 0;

  // Mail, alert history, automatic fan control, watchdog.
  virtual int setEmailAddress(const std::string& address, const std::string& server) = 0;
  virtual int testEmailSetting(const std::string& address, const std::string& server) = 0;
  // The local file the alert history was copied into.
  virtual int getAlertLogFromFile(std::string& path) = 0;
  virtual int clearAlertLogFile() = 0;
  virtual int setAutoPwm(int on) = 0;
  virtual int setWatchdog(int minutes) = 0;

  // Power actions on the server.
  virtual int kivoShutdown() = 0;
  virtual int kivoReboot() = 0;
};

// The client library itself.
class LibraryEngineClient : public EngineClient {
 public:
  int setServer(const std::string& user, const std::string& domain, const std::string& password,
                const std::string& server) override;
  int getBoardModel(int& model) override;
  bool getServerPhysicalAddr(const std::string& server, std::string& address) override;
  int wakeServerOnLan(const std::string& physicalAddress) override;
  int customCmdWithInt(int command, int& value) override;
  int getSdrEntryCount() override;
  int getSensorUnit(int index, std::string& unit) override;
  int getSensorName(int index, std::string& name) override;
  int getSensorPos(int index, SensorPosition& position) override;
  int getSensorLimit(int index, double& upper, double& lower) override;
  int getSensorPwm(int index, std::uint8_t& pwm) override;
  int getSensorFlags(int index, AlertFlags& flags) override;
  int getEmailAddress(std::string& address, std::string& server) override;
  int getAutoPwm(int& on) override;
  int getWatchdog() override;
  int putWatchdog() override;
  int getSensorValue(int index, double& value) override;
  int getFanDuty(int index, std::uint8_t& duty) override;
  int setSensorLimit(int index, double upper, double lower) override;
  int commitSdr() override;
  int setSensorFlags(int index, const AlertFlags& flags) override;
  int setFanPwm(int index, std::uint8_t first, std::uint8_t second) override;
  int setEmailAddress(const std::string& address, const std::string& server) override;
  int testEmailSetting(const std::string& address, const std::string& server) override;
  int getAlertLogFromFile(std::string& path) override;
  int clearAlertLogFile() override;
  int setAutoPwm(int on) override;
  int setWatchdog(int minutes) override;
  int kivoShutdown() override;
  int kivoReboot() override;
};

// The host part of a server text that may carry ":port".
std::string hostOfServer(const std::string& server);

}  // namespace osm::console
