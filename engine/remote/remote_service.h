// The OsmEngine gRPC service: each handler admits the call, checks the lengths
// that travel with its arrays, runs the procedure and answers. Handlers run on
// gRPC's callback threads; no thread is held per call in flight.
#pragma once

#include "call_admission.h"
#include "osm_engine.grpc.pb.h"
#include "procedures.h"

namespace osm::engine {

class RemoteService final : public rpc::OsmEngine::CallbackService {
 public:
  RemoteService(EngineProcedures& procedures, CallAdmission& admission, LogonCheck& logon)
      : procedures_(procedures), admission_(admission), logon_(logon) {}

  using Reactor = grpc::ServerUnaryReactor;
  using Context = grpc::CallbackServerContext;

  Reactor* GetListData(Context*, const rpc::ListDataRequest*, rpc::ListDataReply*) override;
  Reactor* GetBoardModel(Context*, const rpc::Empty*, rpc::IntReply*) override;
  Reactor* GetSensorValueByNum(Context*, const rpc::Index*, rpc::ValueReply*) override;
  Reactor* GetSensorNamebyNum(Context*, const rpc::TextRequest*, rpc::TextReply*) override;
  Reactor* GetSensorUnitbyNum(Context*, const rpc::TextRequest*, rpc::TextReply*) override;
  Reactor* GetSensorLimitbyNum(Context*, const rpc::Index*, rpc::LimitReply*) override;
  Reactor* GetSensorPosByNum(Context*, const rpc::Index*, rpc::PositionReply*) override;
  Reactor* GetSensorPwmByNum(Context*, const rpc::Index*, rpc::ByteReply*) override;
  Reactor* GetSensorFlagByNum(Context*, const rpc::Index*, rpc::FlagsReply*) override;
  Reactor* GetWatchdog(Context*, const rpc::Empty*, rpc::Result*) override;
  Reactor* SetWatchdog(Context*, const rpc::SetWatchdogRequest*, rpc::Result*) override;
  Reactor* PutWatchdog(Context*, const rpc::Empty*, rpc::Result*) override;
  Reactor* GetSdrEntryCount(Context*, const rpc::Empty*, rpc::Result*) override;
  Reactor* GetFanDutyByNum(Context*, const rpc::Index*, rpc::ByteReply*) override;
  Reactor* SetFanPWMByNum(Context*, const rpc::SetFanPwmRequest*, rpc::Result*) override;
  Reactor* SetSensorLimitbyNum(Context*, const rpc::SetLimitRequest*, rpc::Result*) override;
  Reactor* SetSensorFlagByNum(Context*, const rpc::SetFlagsRequest*, rpc::Result*) override;
  Reactor* KivoReboot(Context*, const rpc::Empty*, rpc::Result*) override;
  Reactor* KivoShutdown(Context*, const rpc::Empty*, rpc::Result*) override;
  Reactor* CommitSDR(Context*, const rpc::Empty*, rpc::Result*) override;
  Reactor* SetEmailAddress(Context*, const rpc::MailSettings*, rpc::Result*) override;
  Reactor* GetEmailAddress(Context*, const rpc::MailCapacity*, rpc::MailReply*) override;
  Reactor* GetAlertLogFromFile(Context*, const rpc::Empty*, rpc::AlertLogReply*) override;
  Reactor* ClearAlertLogFile(Context*, const rpc::Empty*, rpc::Result*) override;
  Reactor* SetServer(Context*, const rpc::LogonRequest*, rpc::Result*) override;
  Reactor* SetMonitorRate(Context*, const rpc::IntArgument*, rpc::Result*) override;
  Reactor* TestEmailSetting(Context*, const rpc::MailSettings*, rpc::Result*) override;
  Reactor* CustomCmdWithInt(Context*, const rpc::IntArgument*, rpc::IntReply*) override;
  Reactor* SetAutoPwm(Context*, const rpc::IntArgument*, rpc::Result*) override;
  Reactor* GetAutoPwm(Context*, const rpc::Empty*, rpc::IntReply*) override;

 private:
  template <typename Body>
  Reactor* answer(Context* context, bool logonCall, Body&& body);

  EngineProcedures& procedures_;
  CallAdmission& admission_;
  LogonCheck& logon_;
};

}  // namespace osm::engine
