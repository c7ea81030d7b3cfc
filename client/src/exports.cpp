// The exports that forward to an engine procedure. Each checks its out
// pointers, maps its arguments onto the procedure's request and its reply
// onto its outputs; outputs are written only on success. Which procedure an
// export calls and how the call travels come from the procedure table.
#include <algorithm>
#include <cstring>

#include "checked_text.h"
#include "osmextension.h"
#include "procedure_call.h"
#include "wire_identity.h"

namespace {

using osm::client::forward;
using osm::client::NoArguments;
namespace rpc = osm::rpc;
namespace procedure = osm::rpc::procedure;

// Builds the request filler for index-keyed procedures; the lambda holds the index by value, so it
// stays valid after this function returns.
auto sensorIndex(int index) {
  return [index](rpc::Index& request) { request.set_index(index); };
}

// Same pattern for procedures that take a single integer in IntArgument.
auto intArgument(int value) {
  return [value](rpc::IntArgument& request) { request.set_value(value); };
}

// A text that came back with its length: the length agrees with the text
// and fits the caller's capacity, or nothing is copied.
bool copyText(const std::string& text, int32_t length, char* buffer, int capacity) {
  // A negative length, one that differs from the text's real size, or one beyond the capacity
  // copies nothing; no terminator is ever added.
  if (length < 0 || static_cast<std::size_t>(length) != text.size() || length > capacity) return false;
  std::memcpy(buffer, text.data(), text.size());
  return true;
}

template <typename P>
int sensorText(int index, char* buffer, int* length) {
  // Both pointers are checked before *length is read as the capacity sent to the engine; a
  // negative capacity is sent as 0.
  if (buffer == nullptr || length == nullptr) return 0;
  return forward<P>(
      [&](rpc::TextRequest& request) {
        request.set_index(index);
        request.set_capacity(std::max(*length, 0));
      },
      [&](const rpc::TextReply& reply) {
        if (reply.result() != 1) return reply.result();
        // A result of 1 whose text disagrees with its length or does not fit becomes 0, and
        // *length keeps the caller's capacity.
        if (!copyText(reply.text(), reply.length(), buffer, *length)) return 0;
        *length = reply.length();
        return reply.result();
      });
}

// Each length must lie between 0 and kMaxTextLength, and a null text is allowed only with length
// 0.
bool mailArgumentsValid(const char* address, int addressLength, const char* server, int serverLength) {
  return addressLength >= 0 && serverLength >= 0 && addressLength <= rpc::kMaxTextLength &&
         serverLength <= rpc::kMaxTextLength && (address != nullptr || addressLength == 0) &&
         (server != nullptr || serverLength == 0);
}

template <typename P>
int sendMailSettings(const char* address, int addressLength, const char* server, int serverLength) {
  if (!mailArgumentsValid(address, addressLength, server, serverLength)) return 0;
  // The caller's lengths travel beside the texts, so the engine receives the counts exactly as
  // given.
  return forward<P>([&](rpc::MailSettings& mail) {
    mail.set_address(std::string(rpc::textOrEmpty(address, addressLength)));
    mail.set_address_length(addressLength);
    mail.set_server(std::string(rpc::textOrEmpty(server, serverLength)));
    mail.set_server_length(serverLength);
  });
}

}  // namespace

extern "C" {

int GetBoardModel(int* model) {
  if (model == nullptr) return 0;
  // The model is written whenever the reply carries a value, whatever the result.
  return forward<procedure::GetBoardModel>(NoArguments{}, [&](const rpc::IntReply& reply) {
    if (reply.has_value()) *model = reply.value();
    return reply.result();
  });
}

int GetSensorValueByNum(int index, double* value) {
  if (value == nullptr) return 0;
  return forward<procedure::GetSensorValueByNum>(sensorIndex(index), [&](const rpc::ValueReply& reply) {
    // The engine writes the value for sensors of other types too (result 0).
    if (reply.has_value()) *value = reply.value();
    return reply.result();
  });
}

int GetSensorNamebyNum(int index, char* name, int* length) {
  return sensorText<procedure::GetSensorNamebyNum>(index, name, length);
}

int GetSensorUnitbyNum(int index, char* unit, int* length) {
  return sensorText<procedure::GetSensorUnitbyNum>(index, unit, length);
}

int GetSensorLimitbyNum(int index, double* upper, double* lower) {
  if (upper == nullptr || lower == nullptr) return 0;
  return forward<procedure::GetSensorLimitbyNum>(sensorIndex(index), [&](const rpc::LimitReply& reply) {
    // Both limits are written together or not at all, so a reply that lacks either one leaves both
    // outputs as they were.
    if (reply.has_upper() && reply.has_lower()) {
      *upper = reply.upper();
      *lower = reply.lower();
    }
    return reply.result();
  });
}

int GetSensorPosByNum(int index, int* left, int* top, int* width, int* height) {
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return 0;
  return forward<procedure::GetSensorPosByNum>(sensorIndex(index), [&](const rpc::PositionReply& reply) {
    // Fields a, b, c and d map to left, top, width and height in that order; all four must be
    // present.
    if (reply.has_a() && reply.has_b() && reply.has_c() && reply.has_d()) {
      *left = reply.a();
      *top = reply.b();
      *width = reply.c();
      *height = reply.d();
    }
    return reply.result();
  });
}

int GetSensorPwmByNum(int index, unsigned char* pwm) {
  if (pwm == nullptr) return 0;
  return forward<procedure::GetSensorPwmByNum>(sensorIndex(index), [&](const rpc::ByteReply& reply) {
    if (reply.has_value()) *pwm = static_cast<unsigned char>(reply.value());
    return reply.result();
  });
}

int GetSensorFlagByNum(int index, int* beep, int* mail, int* reboot, int* powerDown) {
  if (beep == nullptr || mail == nullptr || reboot == nullptr || powerDown == nullptr) return 0;
  return forward<procedure::GetSensorFlagByNum>(sensorIndex(index), [&](const rpc::FlagsReply& reply) {
    // Unlike the value getters, which go by has_value, the flags are written only on result 1.
    if (reply.result() == 1) {
      *beep = reply.flags().beep();
      *mail = reply.flags().mail();
      *reboot = reply.flags().reboot();
      *powerDown = reply.flags().power_down();
    }
    return reply.result();
  });
}

// No request fields and no reply mapping: the procedure's result is returned as it comes.
int GetWatchdog(void) { return forward<procedure::GetWatchdog>(); }

int SetWatchdog(int minutes, int unused) {
  // `unused` is passed to the engine unchanged.
  return forward<procedure::SetWatchdog>([&](rpc::SetWatchdogRequest& request) {
    request.set_minutes(minutes);
    request.set_unused(unused);
  });
}

int PutWatchdog(void) { return forward<procedure::PutWatchdog>(); }
int GetSdrEntryCount(void) { return forward<procedure::GetSdrEntryCount>(); }

int GetFanDutyByNum(int index, unsigned char* duty) {
  if (duty == nullptr) return 0;
  return forward<procedure::GetFanDutyByNum>(sensorIndex(index), [&](const rpc::ByteReply& reply) {
    if (reply.has_value()) *duty = static_cast<unsigned char>(reply.value());
    return reply.result();
  });
}

// Both bytes are copied into the request with no range check here.
int SetFanPWMByNum(int index, unsigned char divisorCode, unsigned char duty) {
  return forward<procedure::SetFanPWMByNum>([&](rpc::SetFanPwmRequest& request) {
    request.set_index(index);
    request.set_divisor_code(divisorCode);
    request.set_duty(duty);
  });
}

int SetSensorLimitbyNum(int index, double upper, double lower) {
  return forward<procedure::SetSensorLimitbyNum>([&](rpc::SetLimitRequest& request) {
    request.set_index(index);
    request.set_upper(upper);
    request.set_lower(lower);
  });
}

int SetSensorFlagByNum(int index, int beep, int mail, int reboot, int powerDown) {
  return forward<procedure::SetSensorFlagByNum>([&](rpc::SetFlagsRequest& request) {
    request.set_index(index);
    rpc::Flags* flags = request.mutable_flags();
    flags->set_beep(beep);
    flags->set_mail(mail);
    flags->set_reboot(reboot);
    flags->set_power_down(powerDown);
  });
}

int KivoReboot(void) { return forward<procedure::KivoReboot>(); }
int KivoShutdown(void) { return forward<procedure::KivoShutdown>(); }
int CommitSDR(void) { return forward<procedure::CommitSDR>(); }
int ClearAlertLogFile(void) { return forward<procedure::ClearAlertLogFile>(); }

int SetEmailAddress(const char* address, int addressLength, const char* server, int serverLength) {
  return sendMailSettings<procedure::SetEmailAddress>(address, addressLength, server, serverLength);
}

int TestEmailSetting(const char* address, int addressLength, const char* server, int serverLength) {
  return sendMailSettings<procedure::TestEmailSetting>(address, addressLength, server, serverLength);
}

int GetEmailAddress(char* address, int* addressLength, char* server, int* serverLength) {
  if (address == nullptr || addressLength == nullptr || server == nullptr || serverLength == nullptr) return 0;
  return forward<procedure::GetEmailAddress>(
      [&](rpc::MailCapacity& request) {
        // Each capacity is sent clamped at 0, like the single-text getters.
        request.set_address_capacity(std::max(*addressLength, 0));
        request.set_server_capacity(std::max(*serverLength, 0));
      },
      [&](const rpc::MailReply& reply) {
        if (reply.result() != 1) return reply.result();
        const rpc::MailSettings& mail = reply.mail();
        // The lengths are updated only after both texts pass copyText; a failure of either gives
        // 0.
        if (!copyText(mail.address(), mail.address_length(), address, *addressLength) ||
            !copyText(mail.server(), mail.server_length(), server, *serverLength)) {
          return 0;
        }
        *addressLength = mail.address_length();
        *serverLength = mail.server_length();
        return reply.result();
      });
}

// The seconds travel in the generic IntArgument request.
int SetMonitorRate(int seconds) { return forward<procedure::SetMonitorRate>(intArgument(seconds)); }

int CustomCmdWithInt(int command, int* value) {
  if (value == nullptr) return 0;
  // `command` is sent as the request's value; the reply's value comes back through *value when
  // present.
  return forward<procedure::CustomCmdWithInt>(intArgument(command), [&](const rpc::IntReply& reply) {
    if (reply.has_value()) *value = reply.value();
    return reply.result();
  });
}

// Only `on` is sent; the first argument never leaves this function.
int SetAutoPwm(int /*ignored*/, int on) { return forward<procedure::SetAutoPwm>(intArgument(on)); }

int GetAutoPwm(int /*ignored*/, int* on) {
  if (on == nullptr) return 0;
  // No request fields; *on is written only when the reply carries a value.
  return forward<procedure::GetAutoPwm>(NoArguments{}, [&](const rpc::IntReply& reply) {
    if (reply.has_value()) *on = reply.value();
    return reply.result();
  });
}

}  // extern "C"
