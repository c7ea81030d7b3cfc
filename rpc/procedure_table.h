// The engine's remote procedures, once: each one's number, name, messages and
// how the engine admits its caller. The engine's gRPC service
// (procedure_service.h) and the client's calls (procedure_stub.h) are both
// made from this table; osm_engine.proto describes the same service for
// other gRPC clients, and a test holds the two together (a procedure's
// number is its method's place in the proto's service).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "osm_engine.pb.h"

namespace osm::rpc {

// The service as the proto names it; a method's path is "/service/name".
inline constexpr std::string_view kServiceName = "osm.rpc.OsmEngine";

// How the engine admits a caller: by the identity its connection carries, or,
// for the logon procedure, by the password the call itself brings.
enum class Admission { kCaller, kLogon };

// A procedure's name as a template argument.
template <std::size_t N>
struct ProcedureName {
  constexpr ProcedureName(const char (&text)[N]) { std::copy_n(text, N, chars.begin()); }
  constexpr std::string_view view() const { return {chars.data(), N - 1}; }
  std::array<char, N> chars{};  // terminator included
};

// "/osm.rpc.OsmEngine/Name" with a terminator: gRPC keeps a pointer to it.
template <ProcedureName Name>
constexpr auto methodPath() {
  constexpr std::string_view name = Name.view();
  std::array<char, kServiceName.size() + name.size() + 3> path{};
  auto out = path.begin();
  *out++ = '/';
  out = std::copy(kServiceName.begin(), kServiceName.end(), out);
  *out++ = '/';
  std::copy(name.begin(), name.end(), out);
  return path;
}

template <std::size_t Number, ProcedureName Name, typename RequestMessage, typename ReplyMessage,
          Admission HowAdmitted = Admission::kCaller>
struct Procedure {
  static constexpr std::size_t kNumber = Number;
  static constexpr std::string_view kName = Name.view();
  static constexpr Admission kAdmission = HowAdmitted;
  static constexpr std::array kPath = methodPath<Name>();
  using Request = RequestMessage;
  using Reply = ReplyMessage;
};

namespace procedure {
using GetListData = Procedure<0, "GetListData", ListDataRequest, ListDataReply>;
using GetBoardModel = Procedure<1, "GetBoardModel", Empty, IntReply>;
using GetSensorValueByNum = Procedure<2, "GetSensorValueByNum", Index, ValueReply>;
using GetSensorNamebyNum = Procedure<3, "GetSensorNamebyNum", TextRequest, TextReply>;
using GetSensorUnitbyNum = Procedure<4, "GetSensorUnitbyNum", TextRequest, TextReply>;
using GetSensorLimitbyNum = Procedure<5, "GetSensorLimitbyNum", Index, LimitReply>;
using GetSensorPosByNum = Procedure<6, "GetSensorPosByNum", Index, PositionReply>;
using GetSensorPwmByNum = Procedure<7, "GetSensorPwmByNum", Index, ByteReply>;
using GetSensorFlagByNum = Procedure<8, "GetSensorFlagByNum", Index, FlagsReply>;
using GetWatchdog = Procedure<9, "GetWatchdog", Empty, Result>;
using SetWatchdog = Procedure<10, "SetWatchdog", SetWatchdogRequest, Result>;
using PutWatchdog = Procedure<11, "PutWatchdog", Empty, Result>;
using GetSdrEntryCount = Procedure<12, "GetSdrEntryCount", Empty, Result>;
using GetFanDutyByNum = Procedure<13, "GetFanDutyByNum", Index, ByteReply>;
using SetFanPWMByNum = Procedure<14, "SetFanPWMByNum", SetFanPwmRequest, Result>;
using SetSensorLimitbyNum = Procedure<15, "SetSensorLimitbyNum", SetLimitRequest, Result>;
using SetSensorFlagByNum = Procedure<16, "SetSensorFlagByNum", SetFlagsRequest, Result>;
using KivoReboot = Procedure<17, "KivoReboot", Empty, Result>;
using KivoShutdown = Procedure<18, "KivoShutdown", Empty, Result>;
using CommitSDR = Procedure<19, "CommitSDR", Empty, Result>;
using SetEmailAddress = Procedure<20, "SetEmailAddress", MailSettings, Result>;
using GetEmailAddress = Procedure<21, "GetEmailAddress", MailCapacity, MailReply>;
using GetAlertLogFromFile = Procedure<22, "GetAlertLogFromFile", Empty, AlertLogReply>;
using ClearAlertLogFile = Procedure<23, "ClearAlertLogFile", Empty, Result>;
using SetServer = Procedure<24, "SetServer", LogonRequest, Result, Admission::kLogon>;
using SetMonitorRate = Procedure<25, "SetMonitorRate", IntArgument, Result>;
using TestEmailSetting = Procedure<26, "TestEmailSetting", MailSettings, Result>;
using CustomCmdWithInt = Procedure<27, "CustomCmdWithInt", IntArgument, IntReply>;
using SetAutoPwm = Procedure<28, "SetAutoPwm", IntArgument, Result>;
using GetAutoPwm = Procedure<29, "GetAutoPwm", Empty, IntReply>;
}  // namespace procedure

template <typename... Each>
struct ProcedureList {
  static constexpr std::size_t kCount = sizeof...(Each);

  // Calls `visit.template operator()<P>()` for every procedure P in number order.
  template <typename Visit>
  static constexpr void forEach(Visit&& visit) {
    (visit.template operator()<Each>(), ...);
  }

  static constexpr bool numberedInOrder() {
    std::size_t expected = 0;
    return ((Each::kNumber == expected++) && ...);
  }

  static constexpr bool namesDistinct() {
    const std::array<std::string_view, kCount> names{Each::kName...};
    for (std::size_t i = 0; i < kCount; ++i) {
      for (std::size_t j = i + 1; j < kCount; ++j) {
        if (names[i] == names[j]) return false;
      }
    }
    return true;
  }
};

using Procedures = ProcedureList<
    procedure::GetListData, procedure::GetBoardModel, procedure::GetSensorValueByNum, procedure::GetSensorNamebyNum,
    procedure::GetSensorUnitbyNum, procedure::GetSensorLimitbyNum, procedure::GetSensorPosByNum,
    procedure::GetSensorPwmByNum, procedure::GetSensorFlagByNum, procedure::GetWatchdog, procedure::SetWatchdog,
    procedure::PutWatchdog, procedure::GetSdrEntryCount, procedure::GetFanDutyByNum, procedure::SetFanPWMByNum,
    procedure::SetSensorLimitbyNum, procedure::SetSensorFlagByNum, procedure::KivoReboot, procedure::KivoShutdown,
    procedure::CommitSDR, procedure::SetEmailAddress, procedure::GetEmailAddress, procedure::GetAlertLogFromFile,
    procedure::ClearAlertLogFile, procedure::SetServer, procedure::SetMonitorRate, procedure::TestEmailSetting,
    procedure::CustomCmdWithInt, procedure::SetAutoPwm, procedure::GetAutoPwm>;

// Numbers are places: the list runs 0, 1, 2, ... without gap or repeat.
static_assert(Procedures::numberedInOrder(), "the procedure list must stand in number order");
static_assert(Procedures::namesDistinct(), "two procedures share a name");

}  // namespace osm::rpc
