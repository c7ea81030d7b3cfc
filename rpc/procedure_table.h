// The engine's 30 procedures by number, shared by the engine and the client
// library. The number is the procedure's position in the OsmEngine service.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace osm::rpc {

enum class Procedure : uint8_t {
  kGetListData = 0,
  kGetBoardModel = 1,
  kGetSensorValueByNum = 2,
  kGetSensorNamebyNum = 3,
  kGetSensorUnitbyNum = 4,
  kGetSensorLimitbyNum = 5,
  kGetSensorPosByNum = 6,
  kGetSensorPwmByNum = 7,
  kGetSensorFlagByNum = 8,
  kGetWatchdog = 9,
  kSetWatchdog = 10,
  kPutWatchdog = 11,
  kGetSdrEntryCount = 12,
  kGetFanDutyByNum = 13,
  kSetFanPWMByNum = 14,
  kSetSensorLimitbyNum = 15,
  kSetSensorFlagByNum = 16,
  kKivoReboot = 17,
  kKivoShutdown = 18,
  kCommitSDR = 19,
  kSetEmailAddress = 20,
  kGetEmailAddress = 21,
  kGetAlertLogFromFile = 22,
  kClearAlertLogFile = 23,
  kSetServer = 24,
  kSetMonitorRate = 25,
  kTestEmailSetting = 26,
  kCustomCmdWithInt = 27,
  kSetAutoPwm = 28,
  kGetAutoPwm = 29,
};

inline constexpr std::size_t kProcedureCount = 30;

inline constexpr std::array<std::string_view, kProcedureCount> kProcedureNames = {
    "GetListData",        "GetBoardModel",     "GetSensorValueByNum", "GetSensorNamebyNum",
    "GetSensorUnitbyNum", "GetSensorLimitbyNum", "GetSensorPosByNum", "GetSensorPwmByNum",
    "GetSensorFlagByNum", "GetWatchdog",       "SetWatchdog",         "PutWatchdog",
    "GetSdrEntryCount",   "GetFanDutyByNum",   "SetFanPWMByNum",      "SetSensorLimitbyNum",
    "SetSensorFlagByNum", "KivoReboot",        "KivoShutdown",        "CommitSDR",
    "SetEmailAddress",    "GetEmailAddress",   "GetAlertLogFromFile", "ClearAlertLogFile",
    "SetServer",          "SetMonitorRate",    "TestEmailSetting",    "CustomCmdWithInt",
    "SetAutoPwm",         "GetAutoPwm"};

constexpr std::string_view procedureName(Procedure p) { return kProcedureNames[static_cast<std::size_t>(p)]; }

}  // namespace osm::rpc
