#include "remote_service.h"

#include <exception>

#include "checked_text.h"
#include "wire_identity.h"

namespace osm::engine {
namespace {

const grpc::Status kBadLength(grpc::StatusCode::INVALID_ARGUMENT, "a length disagrees with its array");


}  // namespace

template <typename Body>
RemoteService::Reactor* RemoteService::answer(Context* context, bool logonCall, Body&& body) {
  Reactor* reactor = context->DefaultReactor();
  grpc::Status status;
  try {
    const Admission admission = logonCall ? admission_.admitLogon(*context) : admission_.admit(*context);
    status = admission.status.ok() ? body(admission.caller) : admission.status;
  } catch (const std::exception&) {
    status = grpc::Status(grpc::StatusCode::INTERNAL, "the engine could not carry out the call");
  }
  reactor->Finish(status);
  return reactor;
}

RemoteService::Reactor* RemoteService::GetListData(Context* c, const rpc::ListDataRequest* in, rpc::ListDataReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    // The input array is unused, but it still has to agree with its length.
    if (!rpc::checkedArray(in->in_data(), in->in_length(), rpc::kMaxTextLength)) return kBadLength;
    ListDataAnswer a = procedures_.getListData(static_cast<uint32_t>(in->code()));
    out->set_result(a.result);
    out->set_length(static_cast<int32_t>(a.data.size()));
    out->set_data(std::move(a.data));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetBoardModel(Context* c, const rpc::Empty*, rpc::IntReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    int32_t model = 0;
    out->set_result(procedures_.getBoardModel(model));
    out->set_value(model);
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetSensorValueByNum(Context* c, const rpc::Index* in, rpc::ValueReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    std::optional<double> value;
    out->set_result(procedures_.getSensorValue(in->index(), value));
    if (value) out->set_value(*value);
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetSensorNamebyNum(Context* c, const rpc::TextRequest* in, rpc::TextReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    std::string name;
    out->set_result(procedures_.getSensorName(in->index(), in->capacity(), name));
    out->set_length(static_cast<int32_t>(name.size()));
    out->set_text(std::move(name));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetSensorUnitbyNum(Context* c, const rpc::TextRequest* in, rpc::TextReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    std::string unit;
    out->set_result(procedures_.getSensorUnit(in->index(), in->capacity(), unit));
    out->set_length(static_cast<int32_t>(unit.size()));
    out->set_text(std::move(unit));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetSensorLimitbyNum(Context* c, const rpc::Index* in, rpc::LimitReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    std::optional<std::pair<double, double>> limits;
    out->set_result(procedures_.getSensorLimit(in->index(), limits));
    if (limits) {
      out->set_upper(limits->first);
      out->set_lower(limits->second);
    }
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetSensorPosByNum(Context* c, const rpc::Index* in, rpc::PositionReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    std::optional<std::array<int32_t, 4>> p;
    out->set_result(procedures_.getSensorPosition(in->index(), p));
    if (p) {
      out->set_a((*p)[0]);
      out->set_b((*p)[1]);
      out->set_c((*p)[2]);
      out->set_d((*p)[3]);
    }
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetSensorPwmByNum(Context* c, const rpc::Index* in, rpc::ByteReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    std::optional<uint8_t> pwm;
    out->set_result(procedures_.getSensorPwm(in->index(), pwm));
    if (pwm) out->set_value(*pwm);
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetSensorFlagByNum(Context* c, const rpc::Index* in, rpc::FlagsReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    AlertFlags flags;
    out->set_result(procedures_.getSensorFlags(in->index(), flags));
    rpc::Flags* f = out->mutable_flags();
    f->set_beep(flags.beep);
    f->set_mail(flags.mail);
    f->set_reboot(flags.reboot);
    f->set_power_down(flags.powerDown);
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetWatchdog(Context* c, const rpc::Empty*, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    out->set_result(procedures_.getWatchdog());
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::SetWatchdog(Context* c, const rpc::SetWatchdogRequest* in, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    out->set_result(procedures_.setWatchdog(in->minutes()));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::PutWatchdog(Context* c, const rpc::Empty*, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    out->set_result(procedures_.putWatchdog());
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetSdrEntryCount(Context* c, const rpc::Empty*, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    out->set_result(procedures_.getSdrEntryCount());
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetFanDutyByNum(Context* c, const rpc::Index* in, rpc::ByteReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    std::optional<uint8_t> duty;
    out->set_result(procedures_.getFanDuty(in->index(), duty));
    if (duty) out->set_value(*duty);
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::SetFanPWMByNum(Context* c, const rpc::SetFanPwmRequest* in, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    out->set_result(procedures_.setFanPwm(in->index(), static_cast<uint8_t>(in->divisor_code()),
                                          static_cast<uint8_t>(in->duty())));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::SetSensorLimitbyNum(Context* c, const rpc::SetLimitRequest* in, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    out->set_result(procedures_.setSensorLimit(in->index(), in->upper(), in->lower()));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::SetSensorFlagByNum(Context* c, const rpc::SetFlagsRequest* in, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    const rpc::Flags& f = in->flags();
    out->set_result(procedures_.setSensorFlags(in->index(), AlertFlags{f.beep(), f.mail(), f.reboot(), f.power_down()}));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::KivoReboot(Context* c, const rpc::Empty*, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount& caller) {
    out->set_result(procedures_.reboot(caller));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::KivoShutdown(Context* c, const rpc::Empty*, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount& caller) {
    out->set_result(procedures_.powerDown(caller));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::CommitSDR(Context* c, const rpc::Empty*, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    out->set_result(procedures_.commitSdr());
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::SetEmailAddress(Context* c, const rpc::MailSettings* in, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    const auto address = rpc::checkedArray(in->address(), in->address_length(), rpc::kMaxTextLength);
    const auto server = rpc::checkedArray(in->server(), in->server_length(), rpc::kMaxTextLength);
    if (!address || !server) return kBadLength;
    out->set_result(procedures_.setEmailAddress(*address, *server));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetEmailAddress(Context* c, const rpc::MailCapacity* in, rpc::MailReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    MailAnswer a = procedures_.getEmailAddress(in->address_capacity(), in->server_capacity());
    out->set_result(a.result);
    rpc::MailSettings* mail = out->mutable_mail();
    mail->set_address_length(static_cast<int32_t>(a.address.size()));
    mail->set_address(std::move(a.address));
    mail->set_server_length(static_cast<int32_t>(a.server.size()));
    mail->set_server(std::move(a.server));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetAlertLogFromFile(Context* c, const rpc::Empty*, rpc::AlertLogReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    std::string content;
    out->set_result(procedures_.getAlertLog(content));
    out->set_length(static_cast<int32_t>(content.size()));
    out->set_data(std::move(content));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::ClearAlertLogFile(Context* c, const rpc::Empty*, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    out->set_result(procedures_.clearAlertLog());
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::SetServer(Context* c, const rpc::LogonRequest* in, rpc::Result* out) {
  return answer(c, true, [&](const CallerAccount&) {
    const auto user = rpc::checkedArray(in->user(), in->user_length(), rpc::kMaxTextLength);
    const auto password = rpc::checkedArray(in->password(), in->password_length(), rpc::kMaxTextLength);
    // A domain length of 0 or less means this machine.
    const std::string noDomain;
    const auto domain = in->domain_length() <= 0 && in->domain().empty()
                            ? std::optional<std::string_view>(noDomain)
                            : rpc::checkedArray(in->domain(), in->domain_length(), rpc::kMaxTextLength);
    if (!user || !password || !domain) return kBadLength;
    out->set_result(static_cast<int32_t>(logon_.check(*user, *password, domain->empty() ? "." : *domain)));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::SetMonitorRate(Context* c, const rpc::IntArgument* in, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    out->set_result(procedures_.setMonitorRate(in->value()));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::TestEmailSetting(Context* c, const rpc::MailSettings* in, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    const auto address = rpc::checkedArray(in->address(), in->address_length(), rpc::kMaxTextLength);
    const auto server = rpc::checkedArray(in->server(), in->server_length(), rpc::kMaxTextLength);
    if (!address || !server) return kBadLength;
    out->set_result(procedures_.testEmailSetting(*address, *server));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::CustomCmdWithInt(Context* c, const rpc::IntArgument* in, rpc::IntReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    std::optional<int32_t> value;
    out->set_result(procedures_.customCmdWithInt(in->value(), value));
    if (value) out->set_value(*value);
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::SetAutoPwm(Context* c, const rpc::IntArgument* in, rpc::Result* out) {
  return answer(c, false, [&](const CallerAccount&) {
    out->set_result(procedures_.setAutoPwm(in->value()));
    return grpc::Status::OK;
  });
}

RemoteService::Reactor* RemoteService::GetAutoPwm(Context* c, const rpc::Empty*, rpc::IntReply* out) {
  return answer(c, false, [&](const CallerAccount&) {
    int32_t on = 0;
    out->set_result(procedures_.getAutoPwm(on));
    out->set_value(on);
    return grpc::Status::OK;
  });
}

}  // namespace osm::engine
