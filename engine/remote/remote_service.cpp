/*
 * Maps each RPC procedure onto EngineProcedures. serve<P> counts the call for MemoryReturn and has
 * CallAdmission admit the caller, then runs the carryOut<P> specialisation: it checks the wire
 * lengths, calls one procedure and copies the result and any written outputs into the reply.
 * Procedures marked for logon go instead to logOn, which checks the user, password and domain
 * lengths and hands them, with the caller's address, to LogonGate, whose callback finishes the
 * call. Calls end through finish with OK, a length error, a refusal or INTERNAL when a procedure
 * throws.
 */
#include "remote_service.h"

#include <exception>

#include "checked_text.h"
#include "wire_identity.h"

namespace osm::engine {
namespace {

namespace procedure = rpc::procedure;
using grpc::Status;

// Returned whenever a text's declared length disagrees with its array; the procedure is then never
// called.
const Status kBadLength(grpc::StatusCode::INVALID_ARGUMENT, "a length disagrees with its array");

}  // namespace

// The static_assert depends on P, so it fires only when serve<P> is instantiated for a procedure
// with no specialisation below. A missing mapping is thus a compile error rather than a silent OK.
template <typename P>
Status RemoteService::carryOut(const CallerAccount&, const typename P::Request&, typename P::Reply&) {
  static_assert(sizeof(P) == 0, "a procedure of the table has no mapping in remote_service.cpp");
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetListData>(const CallerAccount&, const rpc::ListDataRequest& in,
                                                         rpc::ListDataReply& out) {
  // The input array is unused, but it still has to agree with its length.
  if (!rpc::checkedArray(in.in_data(), in.in_length(), rpc::kMaxTextLength)) return kBadLength;
  // The code arrives as a signed field, and the cast restores its bit pattern for
  // decodeListDataCode. The length is taken from the data actually returned, so a failure sends
  // length 0.
  ListDataAnswer answer = procedures_.getListData(static_cast<uint32_t>(in.code()));
  out.set_result(answer.result);
  out.set_length(static_cast<int32_t>(answer.data.size()));
  out.set_data(std::move(answer.data));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetBoardModel>(const CallerAccount&, const rpc::Empty&, rpc::IntReply& out) {
  int32_t model = 0;
  out.set_result(procedures_.getBoardModel(model));
  out.set_value(model);
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetSensorValueByNum>(const CallerAccount&, const rpc::Index& in,
                                                                 rpc::ValueReply& out) {
  // The value field is set only when the procedure wrote one; otherwise it keeps its default.
  std::optional<double> value;
  out.set_result(procedures_.getSensorValue(in.index(), value));
  if (value) out.set_value(*value);
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetSensorNamebyNum>(const CallerAccount&, const rpc::TextRequest& in,
                                                                rpc::TextReply& out) {
  std::string name;
  // A refused name stays empty, so the reply carries length 0 and no text.
  out.set_result(procedures_.getSensorName(in.index(), in.capacity(), name));
  out.set_length(static_cast<int32_t>(name.size()));
  out.set_text(std::move(name));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetSensorUnitbyNum>(const CallerAccount&, const rpc::TextRequest& in,
                                                                rpc::TextReply& out) {
  std::string unit;
  out.set_result(procedures_.getSensorUnit(in.index(), in.capacity(), unit));
  out.set_length(static_cast<int32_t>(unit.size()));
  out.set_text(std::move(unit));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetSensorLimitbyNum>(const CallerAccount&, const rpc::Index& in,
                                                                 rpc::LimitReply& out) {
  std::optional<std::pair<double, double>> limits;
  // The limits are copied only when the procedure wrote them, upper before lower.
  out.set_result(procedures_.getSensorLimit(in.index(), limits));
  if (limits) {
    out.set_upper(limits->first);
    out.set_lower(limits->second);
  }
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetSensorPosByNum>(const CallerAccount&, const rpc::Index& in,
                                                               rpc::PositionReply& out) {
  std::optional<std::array<int32_t, 4>> position;
  // All four coordinates are copied only when the library gave a position.
  out.set_result(procedures_.getSensorPosition(in.index(), position));
  if (position) {
    out.set_a((*position)[0]);
    out.set_b((*position)[1]);
    out.set_c((*position)[2]);
    out.set_d((*position)[3]);
  }
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetSensorPwmByNum>(const CallerAccount&, const rpc::Index& in,
                                                               rpc::ByteReply& out) {
  std::optional<uint8_t> pwm;
  out.set_result(procedures_.getSensorPwm(in.index(), pwm));
  if (pwm) out.set_value(*pwm);
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetSensorFlagByNum>(const CallerAccount&, const rpc::Index& in,
                                                                rpc::FlagsReply& out) {
  AlertFlags flags;
  // The flags are always sent; for an unknown index they stay zero, because AlertFlags starts
  // zeroed.
  out.set_result(procedures_.getSensorFlags(in.index(), flags));
  rpc::Flags* wire = out.mutable_flags();
  wire->set_beep(flags.beep);
  wire->set_mail(flags.mail);
  wire->set_reboot(flags.reboot);
  wire->set_power_down(flags.powerDown);
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetWatchdog>(const CallerAccount&, const rpc::Empty&, rpc::Result& out) {
  out.set_result(procedures_.getWatchdog());
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::SetWatchdog>(const CallerAccount&, const rpc::SetWatchdogRequest& in,
                                                         rpc::Result& out) {
  out.set_result(procedures_.setWatchdog(in.minutes()));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::PutWatchdog>(const CallerAccount&, const rpc::Empty&, rpc::Result& out) {
  out.set_result(procedures_.putWatchdog());
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetSdrEntryCount>(const CallerAccount&, const rpc::Empty&,
                                                              rpc::Result& out) {
  out.set_result(procedures_.getSdrEntryCount());
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetFanDutyByNum>(const CallerAccount&, const rpc::Index& in,
                                                             rpc::ByteReply& out) {
  std::optional<uint8_t> duty;
  out.set_result(procedures_.getFanDuty(in.index(), duty));
  if (duty) out.set_value(*duty);
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::SetFanPWMByNum>(const CallerAccount&, const rpc::SetFanPwmRequest& in,
                                                            rpc::Result& out) {
  // The divisor code and duty are narrowed to a byte, so 300 arrives as 44.
  out.set_result(procedures_.setFanPwm(in.index(), static_cast<uint8_t>(in.divisor_code()),
                                       static_cast<uint8_t>(in.duty())));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::SetSensorLimitbyNum>(const CallerAccount&, const rpc::SetLimitRequest& in,
                                                                 rpc::Result& out) {
  out.set_result(procedures_.setSensorLimit(in.index(), in.upper(), in.lower()));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::SetSensorFlagByNum>(const CallerAccount&, const rpc::SetFlagsRequest& in,
                                                                rpc::Result& out) {
  const rpc::Flags& f = in.flags();
  out.set_result(procedures_.setSensorFlags(in.index(), AlertFlags{f.beep(), f.mail(), f.reboot(), f.power_down()}));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::KivoReboot>(const CallerAccount& caller, const rpc::Empty&,
                                                        rpc::Result& out) {
  out.set_result(procedures_.reboot(caller));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::KivoShutdown>(const CallerAccount& caller, const rpc::Empty&,
                                                          rpc::Result& out) {
  out.set_result(procedures_.powerDown(caller));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::CommitSDR>(const CallerAccount&, const rpc::Empty&, rpc::Result& out) {
  out.set_result(procedures_.commitSdr());
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::SetEmailAddress>(const CallerAccount&, const rpc::MailSettings& in,
                                                             rpc::Result& out) {
  // Both texts are checked before the procedure runs, so a bad server length also leaves the
  // address unchanged.
  const auto address = rpc::checkedArray(in.address(), in.address_length(), rpc::kMaxTextLength);
  const auto server = rpc::checkedArray(in.server(), in.server_length(), rpc::kMaxTextLength);
  if (!address || !server) return kBadLength;
  out.set_result(procedures_.setEmailAddress(*address, *server));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetEmailAddress>(const CallerAccount&, const rpc::MailCapacity& in,
                                                             rpc::MailReply& out) {
  // A refused answer is empty, so both lengths go out as 0.
  MailAnswer answer = procedures_.getEmailAddress(in.address_capacity(), in.server_capacity());
  out.set_result(answer.result);
  rpc::MailSettings* mail = out.mutable_mail();
  mail->set_address_length(static_cast<int32_t>(answer.address.size()));
  mail->set_address(std::move(answer.address));
  mail->set_server_length(static_cast<int32_t>(answer.server.size()));
  mail->set_server(std::move(answer.server));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetAlertLogFromFile>(const CallerAccount&, const rpc::Empty&,
                                                                 rpc::AlertLogReply& out) {
  std::string content;
  out.set_result(procedures_.getAlertLog(content));
  out.set_length(static_cast<int32_t>(content.size()));
  out.set_data(std::move(content));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::ClearAlertLogFile>(const CallerAccount&, const rpc::Empty&,
                                                               rpc::Result& out) {
  out.set_result(procedures_.clearAlertLog());
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::SetMonitorRate>(const CallerAccount&, const rpc::IntArgument& in,
                                                            rpc::Result& out) {
  out.set_result(procedures_.setMonitorRate(in.value()));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::TestEmailSetting>(const CallerAccount&, const rpc::MailSettings& in,
                                                              rpc::Result& out) {
  const auto address = rpc::checkedArray(in.address(), in.address_length(), rpc::kMaxTextLength);
  const auto server = rpc::checkedArray(in.server(), in.server_length(), rpc::kMaxTextLength);
  if (!address || !server) return kBadLength;
  out.set_result(procedures_.testEmailSetting(*address, *server));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::CustomCmdWithInt>(const CallerAccount&, const rpc::IntArgument& in,
                                                              rpc::IntReply& out) {
  std::optional<int32_t> value;
  out.set_result(procedures_.customCmdWithInt(in.value(), value));
  if (value) out.set_value(*value);
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::SetAutoPwm>(const CallerAccount&, const rpc::IntArgument& in,
                                                        rpc::Result& out) {
  out.set_result(procedures_.setAutoPwm(in.value()));
  return Status::OK;
}

template <>
Status RemoteService::carryOut<procedure::GetAutoPwm>(const CallerAccount&, const rpc::Empty&, rpc::IntReply& out) {
  int32_t on = 0;
  out.set_result(procedures_.getAutoPwm(on));
  out.set_value(on);
  return Status::OK;
}

void RemoteService::logOn(grpc::CallbackServerContext& context, const rpc::LogonRequest& in, rpc::Result& out,
                          rpc::FinishCall finish) {
  // User and password must agree with their lengths before anything reaches the logon gate.
  const auto user = rpc::checkedArray(in.user(), in.user_length(), rpc::kMaxTextLength);
  const auto password = rpc::checkedArray(in.password(), in.password_length(), rpc::kMaxTextLength);
  // A domain length of 0 or less means this machine.
  const std::string noDomain;
  // Only an empty domain with a length of 0 or less skips the check; any other pair must agree
  // like the other texts. An empty domain then reaches the gate as ".".
  const auto domain = in.domain_length() <= 0 && in.domain().empty()
                          ? std::optional<std::string_view>(noDomain)
                          : rpc::checkedArray(in.domain(), in.domain_length(), rpc::kMaxTextLength);
  if (!user || !password || !domain) return finish(kBadLength);
  // The gate's callback captures the reply by reference and owns finish. An outcome without a
  // result finishes with the status refusalStatus derives from it.
  logon_.check(sourceOfPeer(context.peer()), std::string(*user), std::string(*password),
               std::string(domain->empty() ? "." : *domain), [&out, finish = std::move(finish)](LogonOutcome outcome) {
                 if (!outcome.result) return finish(refusalStatus(outcome));
                 // A valid user who is not an administrator is refused as any other call.
                 if (*outcome.result == LogonResult::kNotAdministrator) {
                   return finish(Status(grpc::StatusCode::PERMISSION_DENIED, "caller is not an administrator"));
                 }
                 // Any other logon result is sent as its enum value with OK.
                 out.set_result(static_cast<int32_t>(*outcome.result));
                 finish(Status::OK);
               });
}

template <typename P>
void RemoteService::serve(grpc::CallbackServerContext& context, const typename P::Request& request,
                          typename P::Reply& reply, rpc::FinishCall finish) {
  // Counted before admission, so refused calls also count toward a burst.
  memory_.callArrived();
  const auto failed = [](const rpc::FinishCall& end) {
    end(Status(grpc::StatusCode::INTERNAL, "the engine could not carry out the call"));
  };
  try {
    if constexpr (P::kAdmission == rpc::Admission::kLogon) {
      // A network caller's logon is the one its request carries; a local caller
      // must also be admitted by its uid, as for any other call.
      if (!descriptorOfPeer(context.peer())) return logOn(context, request, reply, std::move(finish));
      // For a local caller, admission runs first and logOn only after it succeeds; finish moves
      // into the callback, while context, request and reply are captured by reference.
      admission_.admit(context, [this, &context, &request, &reply, finish = std::move(finish)](Admission admission) {
        if (!admission.status.ok()) return finish(admission.status);
        logOn(context, request, reply, finish);
      });
    } else {
      // failed is copied in, so the callback can still report a throw from carryOut after serve
      // has returned.
      admission_.admit(context, [this, &request, &reply, finish = std::move(finish), failed](Admission admission) {
        if (!admission.status.ok()) return finish(admission.status);
        Status status;
        // A throw from the procedure becomes an INTERNAL status sent through finish, instead of
        // escaping the admission callback.
        try {
          status = carryOut<P>(admission.caller, request, reply);
        } catch (const std::exception&) {
          return failed(finish);
        }
        finish(std::move(status));
      });
    }
  } catch (const std::exception&) {
    // Nothing was answered yet: the call could not even be queued.
    if (finish) failed(finish);
  }
}

// After every mapping above: the service instantiates serve<P> for each procedure.
RemoteService::RemoteService(EngineProcedures& procedures, CallAdmission& admission, LogonGate& logon,
                             MemoryReturn& memory)
    : procedures_(procedures), admission_(admission), logon_(logon), memory_(memory), service_(*this) {}

}  // namespace osm::engine
