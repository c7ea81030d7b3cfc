// A scripted engine for the console's tests: sensors, readings and answers
// set by the test, and a record of every call the console made.
#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine_client.h"

namespace osm::console::testing {

// A sensor's engine number is its 1-based place in the list. If unitReadable is false,
// getSensorUnit fails, and if hasPosition is false, getSensorPos fails. value and result are what
// getSensorValue answers.
struct FakeSensor {
  std::string name, unit;
  bool unitReadable = true;
  bool hasPosition = true;
  double upper = 0, lower = 0;
  AlertFlags flags;
  double value = 0;
  int result = 1;
};

// Every override first records its name, and for the setters a comma-joined argument text. It then
// answers from the public fields or the sensor list. mutex_ guards the sensor list, the call log,
// the wake packets and the last user. The public answer fields are read without it.
class FakeEngine : public EngineClient {
 public:
  using Clock = std::chrono::steady_clock;

  // Logon.
  int setServerResult = 1;
  // Any value other than 1 leaves the caller's model untouched and is returned as it is.
  int boardModelResult = 1;
  int boardNumber = 6;  // BRD15
  // A server missing from this map makes getServerPhysicalAddr return false. The login tests then
  // see that server as offline.
  std::map<std::string, std::string> physicalAddresses;  // servers that answer
  // customCmdWithInt answers from this map by command number. operator[] inserts and returns 0 for
  // an unknown command. The login test that sets command 2 to 0 sees fanScale false.
  std::map<int, int> customValues{{1, 1}, {2, 1}};
  int autoPwm = 0;
  // getFanDuty returns this duty for every fan index.
  std::uint8_t fanDuty = 5;
  int watchdog = 1;
  std::string mailAddress = "admin@example.org", mailServer = "mail.example.org";
  int setLimitResult = 1, setFlagsResult = 1, setFanPwmResult = 1;
  int alertLogResult = 1, clearAlertLogResult = 1;
  std::string alertLogPath = "osmalert.log";

  // The order of adding decides each sensor's engine number, starting at 1.
  void addSensor(FakeSensor sensor) {
    const std::lock_guard lock(mutex_);
    sensors_.push_back(std::move(sensor));
  }
  // This updates every sensor with that name. A result of 0 makes a later value read leave the
  // caller's value as it was.
  void setValue(const std::string& name, double value, int result = 1) {
    const std::lock_guard lock(mutex_);
    for (FakeSensor& s : sensors_) {
      if (s.name == name) {
        s.value = value;
        s.result = result;
      }
    }
  }

  // The calls made so far, by name.
  int calls(const std::string& name) const {
    const std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& call : calls_) n += call.name == name;
    return n;
  }
  // The returned times come from the steady clock, in the order the calls were made.
  std::vector<Clock::time_point> callTimes(const std::string& name) const {
    const std::lock_guard lock(mutex_);
    std::vector<Clock::time_point> times;
    for (const auto& call : calls_) {
      if (call.name == name) times.push_back(call.at);
    }
    return times;
  }
  // The list holds one entry per wakeServerOnLan call: the physical address exactly as the console
  // passed it.
  std::vector<std::string> wakePackets() const {
    const std::lock_guard lock(mutex_);
    return wakePackets_;
  }
  std::string lastUser() const {
    const std::lock_guard lock(mutex_);
    return lastUser_;
  }
  // The arguments of every call of one name, as "a,b,c" texts in order.
  std::vector<std::string> arguments(const std::string& name) const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const auto& call : calls_) {
      if (call.name == name) result.push_back(call.arguments);
    }
    return result;
  }
  // Only the call log is emptied. The answers, the sensors and the wake packets remain.
  void clearCalls() {
    const std::lock_guard lock(mutex_);
    calls_.clear();
  }

  // record is called before the lock is taken because record locks mutex_ itself. std::mutex is
  // not recursive, so taking the lock first would deadlock.
  int setServer(const std::string& user, const std::string&, const std::string&, const std::string&) override {
    record("SetServer");
    const std::lock_guard lock(mutex_);
    lastUser_ = user;
    return setServerResult;
  }
  int getBoardModel(int& model) override {
    record("GetBoardModel");
    if (boardModelResult == 1) model = boardNumber;
    return boardModelResult;
  }
  bool getServerPhysicalAddr(const std::string& server, std::string& address) override {
    record("GetServerPhysicalAddr");
    const auto found = physicalAddresses.find(server);
    if (found == physicalAddresses.end()) return false;
    address = found->second;
    return true;
  }
  int wakeServerOnLan(const std::string& physical) override {
    record("WakeServerOnLAN");
    const std::lock_guard lock(mutex_);
    wakePackets_.push_back(physical);
    return 1;
  }
  int customCmdWithInt(int command, int& value) override {
    record("CustomCmdWithInt");
    value = customValues[command];
    return 1;
  }
  int getSdrEntryCount() override {
    record("GetSdrEntryCount");
    const std::lock_guard lock(mutex_);
    return static_cast<int>(sensors_.size());
  }
  // An out-of-range index or an unreadable unit returns 0 and leaves the unit text as it was.
  int getSensorUnit(int index, std::string& unit) override {
    record("GetSensorUnitbyNum");
    const std::lock_guard lock(mutex_);
    const FakeSensor* s = sensor(index);
    if (s == nullptr || !s->unitReadable) return 0;
    unit = s->unit;
    return 1;
  }
  int getSensorName(int index, std::string& name) override {
    record("GetSensorNamebyNum");
    const std::lock_guard lock(mutex_);
    const FakeSensor* s = sensor(index);
    if (s == nullptr) return 0;
    name = s->name;
    return 1;
  }
  int getSensorPos(int index, SensorPosition& position) override {
    record("GetSensorPosByNum");
    const std::lock_guard lock(mutex_);
    const FakeSensor* s = sensor(index);
    if (s == nullptr || !s->hasPosition) return 0;
    // Only the first coordinate depends on the index: sensor 4 gets 40, and the other three are
    // fixed.
    position = {10 * index, 20, 30, 40};
    return 1;
  }
  int getSensorLimit(int index, double& upper, double& lower) override {
    record("GetSensorLimitbyNum");
    const std::lock_guard lock(mutex_);
    const FakeSensor* s = sensor(index);
    if (s == nullptr) return 0;
    upper = s->upper;
    lower = s->lower;
    return 1;
  }
  int getSensorPwm(int, std::uint8_t& pwm) override {
    record("GetSensorPwmByNum");
    pwm = 0;
    return 1;
  }
  int getSensorFlags(int index, AlertFlags& flags) override {
    record("GetSensorFlagByNum");
    const std::lock_guard lock(mutex_);
    const FakeSensor* s = sensor(index);
    if (s == nullptr) return 0;
    flags = s->flags;
    return 1;
  }
  int getEmailAddress(std::string& address, std::string& server) override {
    record("GetEmailAddress");
    address = mailAddress;
    server = mailServer;
    return 1;
  }
  int getAutoPwm(int& on) override {
    record("GetAutoPwm");
    on = autoPwm;
    return 1;
  }
  int getWatchdog() override {
    record("GetWatchdog");
    return watchdog;
  }
  int putWatchdog() override {
    record("PutWatchdog");
    return 1;
  }
  // The scripted result is returned as it is, so tests can feed -1, 0 or 5 to the console. Only a
  // result of 0 leaves the caller's value unwritten.
  int getSensorValue(int index, double& value) override {
    record("GetSensorValueByNum");
    const std::lock_guard lock(mutex_);
    const FakeSensor* s = sensor(index);
    if (s == nullptr) return 0;
    if (s->result != 0) value = s->value;
    return s->result;
  }
  int getFanDuty(int, std::uint8_t& duty) override {
    record("GetFanDutyByNum");
    duty = fanDuty;
    return 1;
  }
  int setSensorLimit(int index, double upper, double lower) override {
    // The limits are written through number(). For index 8 with 75 and 0, the call log gets
    // "8,75,0".
    record("SetSensorLimitbyNum", std::to_string(index) + ',' + number(upper) + ',' + number(lower));
    return setLimitResult;
  }
  int commitSdr() override {
    record("CommitSDR");
    return 1;
  }
  int setSensorFlags(int index, const AlertFlags& f) override {
    // Each flag is printed as a number, so a sensor with beep and mail set logs something like
    // "8,1,1,0,0".
    record("SetSensorFlagByNum", std::to_string(index) + ',' + std::to_string(f.beep) + ',' + std::to_string(f.mail) +
                                     ',' + std::to_string(f.reboot) + ',' + std::to_string(f.powerDown));
    return setFlagsResult;
  }
  int setFanPwm(int index, std::uint8_t first, std::uint8_t second) override {
    record("SetFanPWMByNum", std::to_string(index) + ',' + std::to_string(first) + ',' + std::to_string(second));
    return setFanPwmResult;
  }
  int setEmailAddress(const std::string& address, const std::string& server) override {
    record("SetEmailAddress", address + ',' + server);
    return 1;
  }
  int testEmailSetting(const std::string& address, const std::string& server) override {
    record("TestEmailSetting", address + ',' + server);
    return 1;
  }
  int getAlertLogFromFile(std::string& path) override {
    record("GetAlertLogFromFile");
    if (alertLogResult == 1) path = alertLogPath;
    return alertLogResult;
  }
  int clearAlertLogFile() override {
    record("ClearAlertLogFile");
    return clearAlertLogResult;
  }
  int setAutoPwm(int on) override {
    record("SetAutoPwm", std::to_string(on));
    // Storing the new state makes a later getAutoPwm read back what the console set.
    autoPwm = on;
    return 1;
  }
  int setWatchdog(int minutes) override {
    record("SetWatchdog", std::to_string(minutes));
    return 1;
  }
  int kivoShutdown() override {
    record("KivoShutdown");
    return 1;
  }
  int kivoReboot() override {
    record("KivoReboot");
    return 1;
  }

 private:
  struct Call {
    std::string name;
    Clock::time_point at;
    std::string arguments;
  };
  // Calls without arguments store an empty text. Every entry gets the time at the moment of
  // recording.
  void record(const std::string& name, std::string arguments = {}) {
    const std::lock_guard lock(mutex_);
    calls_.push_back({name, Clock::now(), std::move(arguments)});
  }
  // The format is %g with 10 significant digits, so 13.2 prints as "13.2" and 75.0 as "75".
  static std::string number(double value) { return QString::number(value, 'g', 10).toStdString(); }
  // Indices are 1-based: 0, negatives and anything past the list give nullptr. Callers hold mutex_
  // while they use the pointer.
  const FakeSensor* sensor(int index) const {
    if (index < 1 || index > static_cast<int>(sensors_.size())) return nullptr;
    return &sensors_[static_cast<std::size_t>(index - 1)];
  }

  // mutable lets the const readers take the lock.
  mutable std::mutex mutex_;
  std::vector<FakeSensor> sensors_;
  std::vector<Call> calls_;
  std::vector<std::string> wakePackets_;
  std::string lastUser_;
};

// The twelve sensors of the simulated BRD15 board, in engine order.
inline void addBoardSensors(FakeEngine& engine) {
  // The fields are name, unit, unitReadable, hasPosition, upper, lower, flags, value and result.
  // Fans carry upper 0 and their minimum speed as the lower limit, so CPU1 Fan has lower 3000.
  // Only CPU1 Temp has flags set.
  const FakeSensor sensors[] = {
      {"Vcore", "V", true, true, 1.75, 1.2, {}, 1.5, 1},
      {"+3.3V", "V", true, true, 3.6, 3.0, {}, 3.3, 1},
      {"+5V", "V", true, true, 5.5, 4.5, {}, 5.0, 1},
      {"+12V", "V", true, true, 13.2, 10.8, {}, 12.1, 1},
      {"-12V", "V", true, true, -10.8, -13.2, {}, -12.0, 1},
      {"VBAT", "V", true, true, 3.6, 2.6, {}, 3.1, 1},
      {"System Temp", "C", true, true, 60, 0, {}, 38, 1},
      {"CPU1 Temp", "C", true, true, 75, 0, {1, 1, 0, 0}, 45, 1},
      {"CPU2 Temp", "C", true, true, 75, 0, {}, 47, 1},
      {"CPU1 Fan", "RPM", true, true, 0, 3000, {}, 4500, 1},
      {"CPU2 Fan", "RPM", true, true, 0, 3000, {}, 4500, 1},
      {"System Fan", "RPM", true, true, 0, 900, {}, 3000, 1},
  };
  for (const FakeSensor& s : sensors) engine.addSensor(s);
}

}  // namespace osm::console::testing
