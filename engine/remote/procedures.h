// What the engine does for each of its 30 remote procedures, in plain C++
// types: the RPC layer checks the caller and the wire lengths, then calls one
// of these. Results are the procedures' own result values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "alert_text.h"
#include "record_list.h"
#include "sensor_state.h"

namespace osm::engine {

class Engine;

struct AlertFlags {
  int32_t beep = 0;
  int32_t mail = 0;
  int32_t reboot = 0;
  int32_t powerDown = 0;
};

struct ListDataAnswer {
  int32_t result = 0;
  std::string data;
};

struct MailAnswer {
  int32_t result = 0;
  std::string address;  // terminator included when set
  std::string server;   // likewise
};

class EngineProcedures {
 public:
  explicit EngineProcedures(Engine& engine) : engine_(engine) {}

  ListDataAnswer getListData(uint32_t code);
  int32_t getBoardModel(int32_t& model);
  // Optional outputs stay empty when the procedure does not write them.
  int32_t getSensorValue(int32_t index, std::optional<double>& value);
  // Refused (0, nothing written) when the text does not fit `capacity`.
  int32_t getSensorName(int32_t index, int32_t capacity, std::string& name);
  int32_t getSensorUnit(int32_t index, int32_t capacity, std::string& unit);
  int32_t getSensorLimit(int32_t index, std::optional<std::pair<double, double>>& limits);
  int32_t getSensorPosition(int32_t index, std::optional<std::array<int32_t, 4>>& position);
  int32_t getSensorPwm(int32_t index, std::optional<uint8_t>& pwm);
  int32_t getSensorFlags(int32_t index, AlertFlags& flags);
  int32_t getWatchdog();
  int32_t setWatchdog(int32_t minutes);
  int32_t putWatchdog();
  int32_t getSdrEntryCount();
  int32_t getFanDuty(int32_t index, std::optional<uint8_t>& duty);
  int32_t setFanPwm(int32_t index, uint8_t divisorCode, uint8_t duty);
  int32_t setSensorLimit(int32_t index, double upper, double lower);
  int32_t setSensorFlags(int32_t index, const AlertFlags& flags);
  int32_t reboot(const CallerAccount& caller);
  int32_t powerDown(const CallerAccount& caller);
  int32_t commitSdr();
  int32_t setEmailAddress(std::string_view address, std::string_view server);
  // Refused (0) when a capacity is below the stored length.
  MailAnswer getEmailAddress(int32_t addressCapacity, int32_t serverCapacity);
  int32_t getAlertLog(std::string& content);
  int32_t clearAlertLog();
  int32_t setMonitorRate(int32_t seconds);
  int32_t testEmailSetting(std::string_view address, std::string_view server);
  int32_t customCmdWithInt(int32_t command, std::optional<int32_t>& value);
  int32_t setAutoPwm(int32_t on);
  int32_t getAutoPwm(int32_t& on);

 private:
  Engine& engine_;
};

}  // namespace osm::engine
