// The exports that forward to an engine procedure. Each checks its out
// pointers, calls, and writes its outputs only on success; nothing thrown
// leaves an export.
#include <algorithm>
#include <cstring>
#include <exception>

#include "checked_text.h"
#include "osmextension.h"
#include "procedure_call.h"
#include "wire_identity.h"

namespace {

using osm::client::callProcedure;
using osm::client::kCallFailed;
using Stub = osm::rpc::OsmEngine::Stub;
namespace rpc = osm::rpc;

template <typename Body>
int guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception&) {
    return kCallFailed;
  } catch (...) {
    return kCallFailed;
  }
}

rpc::Index indexRequest(int index) {
  rpc::Index request;
  request.set_index(index);
  return request;
}

template <typename Reply>
int resultOnly(grpc::Status (Stub::*method)(grpc::ClientContext*, const rpc::Empty&, Reply*)) {
  return guarded([&] {
    const auto reply = callProcedure<rpc::Empty, Reply>(method, rpc::Empty{});
    return reply ? reply->result() : kCallFailed;
  });
}

// A text that came back with its length: the length agrees with the text
// and fits the caller's capacity, or nothing is copied.
bool copyText(const std::string& text, int32_t length, char* buffer, int capacity) {
  if (length < 0 || static_cast<std::size_t>(length) != text.size() || length > capacity) return false;
  std::memcpy(buffer, text.data(), text.size());
  return true;
}

std::optional<rpc::MailSettings> mailSettings(const char* address, int addressLength, const char* server,
                                              int serverLength) {
  if (addressLength < 0 || serverLength < 0 || addressLength > rpc::kMaxTextLength ||
      serverLength > rpc::kMaxTextLength || (address == nullptr && addressLength > 0) ||
      (server == nullptr && serverLength > 0)) {
    return std::nullopt;
  }
  rpc::MailSettings mail;
  mail.set_address(std::string(rpc::textOrEmpty(address, addressLength)));
  mail.set_address_length(addressLength);
  mail.set_server(std::string(rpc::textOrEmpty(server, serverLength)));
  mail.set_server_length(serverLength);
  return mail;
}

}  // namespace

extern "C" {

int GetBoardModel(int* model) {
  if (model == nullptr) return 0;
  return guarded([&] {
    const auto reply = callProcedure<rpc::Empty, rpc::IntReply>(&Stub::GetBoardModel, rpc::Empty{});
    if (!reply) return kCallFailed;
    if (reply->has_value()) *model = reply->value();
    return reply->result();
  });
}

int GetSensorValueByNum(int index, double* value) {
  if (value == nullptr) return 0;
  return guarded([&] {
    const auto reply = callProcedure<rpc::Index, rpc::ValueReply>(&Stub::GetSensorValueByNum, indexRequest(index));
    if (!reply) return kCallFailed;
    // The engine writes the value for sensors of other types too (result 0).
    if (reply->has_value()) *value = reply->value();
    return reply->result();
  });
}

static int sensorText(grpc::Status (Stub::*method)(grpc::ClientContext*, const rpc::TextRequest&, rpc::TextReply*),
                      int index, char* buffer, int* length) {
  if (buffer == nullptr || length == nullptr) return 0;
  return guarded([&] {
    rpc::TextRequest request;
    request.set_index(index);
    request.set_capacity(std::max(*length, 0));
    const auto reply = callProcedure<rpc::TextRequest, rpc::TextReply>(method, request);
    if (!reply) return kCallFailed;
    if (reply->result() != 1) return reply->result();
    if (!copyText(reply->text(), reply->length(), buffer, *length)) return 0;
    *length = reply->length();
    return reply->result();
  });
}

int GetSensorNamebyNum(int index, char* name, int* length) {
  return sensorText(&Stub::GetSensorNamebyNum, index, name, length);
}

int GetSensorUnitbyNum(int index, char* unit, int* length) {
  return sensorText(&Stub::GetSensorUnitbyNum, index, unit, length);
}

int GetSensorLimitbyNum(int index, double* upper, double* lower) {
  if (upper == nullptr || lower == nullptr) return 0;
  return guarded([&] {
    const auto reply = callProcedure<rpc::Index, rpc::LimitReply>(&Stub::GetSensorLimitbyNum, indexRequest(index));
    if (!reply) return kCallFailed;
    if (reply->has_upper() && reply->has_lower()) {
      *upper = reply->upper();
      *lower = reply->lower();
    }
    return reply->result();
  });
}

int GetSensorPosByNum(int index, int* left, int* top, int* width, int* height) {
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return 0;
  return guarded([&] {
    const auto reply = callProcedure<rpc::Index, rpc::PositionReply>(&Stub::GetSensorPosByNum, indexRequest(index));
    if (!reply) return kCallFailed;
    if (reply->has_a() && reply->has_b() && reply->has_c() && reply->has_d()) {
      *left = reply->a();
      *top = reply->b();
      *width = reply->c();
      *height = reply->d();
    }
    return reply->result();
  });
}

int GetSensorPwmByNum(int index, unsigned char* pwm) {
  if (pwm == nullptr) return 0;
  return guarded([&] {
    const auto reply = callProcedure<rpc::Index, rpc::ByteReply>(&Stub::GetSensorPwmByNum, indexRequest(index));
    if (!reply) return kCallFailed;
    if (reply->has_value()) *pwm = static_cast<unsigned char>(reply->value());
    return reply->result();
  });
}

int GetSensorFlagByNum(int index, int* beep, int* mail, int* reboot, int* powerDown) {
  if (beep == nullptr || mail == nullptr || reboot == nullptr || powerDown == nullptr) return 0;
  return guarded([&] {
    const auto reply = callProcedure<rpc::Index, rpc::FlagsReply>(&Stub::GetSensorFlagByNum, indexRequest(index));
    if (!reply) return kCallFailed;
    if (reply->result() == 1) {
      *beep = reply->flags().beep();
      *mail = reply->flags().mail();
      *reboot = reply->flags().reboot();
      *powerDown = reply->flags().power_down();
    }
    return reply->result();
  });
}

int GetWatchdog(void) { return resultOnly(&Stub::GetWatchdog); }

int SetWatchdog(int minutes, int unused) {
  return guarded([&] {
    rpc::SetWatchdogRequest request;
    request.set_minutes(minutes);
    request.set_unused(unused);
    const auto reply = callProcedure<rpc::SetWatchdogRequest, rpc::Result>(&Stub::SetWatchdog, request);
    return reply ? reply->result() : kCallFailed;
  });
}

int PutWatchdog(void) { return resultOnly(&Stub::PutWatchdog); }
int GetSdrEntryCount(void) { return resultOnly(&Stub::GetSdrEntryCount); }

int GetFanDutyByNum(int index, unsigned char* duty) {
  if (duty == nullptr) return 0;
  return guarded([&] {
    const auto reply = callProcedure<rpc::Index, rpc::ByteReply>(&Stub::GetFanDutyByNum, indexRequest(index));
    if (!reply) return kCallFailed;
    if (reply->has_value()) *duty = static_cast<unsigned char>(reply->value());
    return reply->result();
  });
}

int SetFanPWMByNum(int index, unsigned char divisorCode, unsigned char duty) {
  return guarded([&] {
    rpc::SetFanPwmRequest request;
    request.set_index(index);
    request.set_divisor_code(divisorCode);
    request.set_duty(duty);
    const auto reply = callProcedure<rpc::SetFanPwmRequest, rpc::Result>(&Stub::SetFanPWMByNum, request);
    return reply ? reply->result() : kCallFailed;
  });
}

int SetSensorLimitbyNum(int index, double upper, double lower) {
  return guarded([&] {
    rpc::SetLimitRequest request;
    request.set_index(index);
    request.set_upper(upper);
    request.set_lower(lower);
    const auto reply = callProcedure<rpc::SetLimitRequest, rpc::Result>(&Stub::SetSensorLimitbyNum, request);
    return reply ? reply->result() : kCallFailed;
  });
}

int SetSensorFlagByNum(int index, int beep, int mail, int reboot, int powerDown) {
  return guarded([&] {
    rpc::SetFlagsRequest request;
    request.set_index(index);
    rpc::Flags* flags = request.mutable_flags();
    flags->set_beep(beep);
    flags->set_mail(mail);
    flags->set_reboot(reboot);
    flags->set_power_down(powerDown);
    const auto reply = callProcedure<rpc::SetFlagsRequest, rpc::Result>(&Stub::SetSensorFlagByNum, request);
    return reply ? reply->result() : kCallFailed;
  });
}

int KivoReboot(void) { return resultOnly(&Stub::KivoReboot); }
int KivoShutdown(void) { return resultOnly(&Stub::KivoShutdown); }
int CommitSDR(void) { return resultOnly(&Stub::CommitSDR); }
int ClearAlertLogFile(void) { return resultOnly(&Stub::ClearAlertLogFile); }

int SetEmailAddress(const char* address, int addressLength, const char* server, int serverLength) {
  const auto mail = mailSettings(address, addressLength, server, serverLength);
  if (!mail) return 0;
  return guarded([&] {
    const auto reply = callProcedure<rpc::MailSettings, rpc::Result>(&Stub::SetEmailAddress, *mail);
    return reply ? reply->result() : kCallFailed;
  });
}

int TestEmailSetting(const char* address, int addressLength, const char* server, int serverLength) {
  const auto mail = mailSettings(address, addressLength, server, serverLength);
  if (!mail) return 0;
  return guarded([&] {
    const auto reply = callProcedure<rpc::MailSettings, rpc::Result>(&Stub::TestEmailSetting, *mail);
    return reply ? reply->result() : kCallFailed;
  });
}

int GetEmailAddress(char* address, int* addressLength, char* server, int* serverLength) {
  if (address == nullptr || addressLength == nullptr || server == nullptr || serverLength == nullptr) return 0;
  return guarded([&] {
    rpc::MailCapacity request;
    request.set_address_capacity(std::max(*addressLength, 0));
    request.set_server_capacity(std::max(*serverLength, 0));
    const auto reply = callProcedure<rpc::MailCapacity, rpc::MailReply>(&Stub::GetEmailAddress, request);
    if (!reply) return kCallFailed;
    if (reply->result() != 1) return reply->result();
    const rpc::MailSettings& mail = reply->mail();
    if (!copyText(mail.address(), mail.address_length(), address, *addressLength) ||
        !copyText(mail.server(), mail.server_length(), server, *serverLength)) {
      return 0;
    }
    *addressLength = mail.address_length();
    *serverLength = mail.server_length();
    return reply->result();
  });
}

int SetMonitorRate(int seconds) {
  return guarded([&] {
    rpc::IntArgument request;
    request.set_value(seconds);
    const auto reply = callProcedure<rpc::IntArgument, rpc::Result>(&Stub::SetMonitorRate, request);
    return reply ? reply->result() : kCallFailed;
  });
}

int CustomCmdWithInt(int command, int* value) {
  if (value == nullptr) return 0;
  return guarded([&] {
    rpc::IntArgument request;
    request.set_value(command);
    const auto reply = callProcedure<rpc::IntArgument, rpc::IntReply>(&Stub::CustomCmdWithInt, request);
    if (!reply) return kCallFailed;
    if (reply->has_value()) *value = reply->value();
    return reply->result();
  });
}

int SetAutoPwm(int /*ignored*/, int on) {
  return guarded([&] {
    rpc::IntArgument request;
    request.set_value(on);
    const auto reply = callProcedure<rpc::IntArgument, rpc::Result>(&Stub::SetAutoPwm, request);
    return reply ? reply->result() : kCallFailed;
  });
}

int GetAutoPwm(int /*ignored*/, int* on) {
  if (on == nullptr) return 0;
  return guarded([&] {
    const auto reply = callProcedure<rpc::Empty, rpc::IntReply>(&Stub::GetAutoPwm, rpc::Empty{});
    if (!reply) return kCallFailed;
    if (reply->has_value()) *on = reply->value();
    return reply->result();
  });
}

}  // extern "C"
