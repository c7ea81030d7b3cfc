// The C boundary of libkvact.so: argument checks, copies of the caller's texts,
// and no exception ever crossing back. The library's state lives here: created
// when the library is loaded, and on unload its threads are stopped and joined
// before the code they run goes away (queued mails are dropped).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "action_record.h"
#include "beep.h"
#include "kvact.h"
#include "mail_service.h"
#include "power_request.h"
#include "tracked_threads.h"
#include "watchdog_selection.h"

namespace {

using namespace osm::act;

// What the library runs while it is loaded.
struct ActionServices {
  // The settings are read from the environment once, when the library's static state is built at
  // load.
  MailService mail{MailSettings::fromEnvironment()};
  // Beeps run on their own threads, so KivoBeep returns without waiting for the tones.
  TrackedThreads beeps;
  WatchdogSelection watchdog;
};

// One instance for the whole library. Its members are destroyed in reverse order: watchdog, then
// beeps, then mail.
ActionServices services;

// A null pointer stays absent, unlike an empty string; the copy outlives the caller's buffer.
std::optional<std::string> copyOf(const char* text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

// Turns any exception from `work` into `onError`, so none escapes through the noexcept C entry
// points.
template <typename Result, typename Work>
Result guarded(Result onError, Work work) noexcept {
  try {
    return work();
  } catch (...) {
    return onError;
  }
}

template <typename Work>
void guardedVoid(Work work) noexcept {
  try {
    work();
  } catch (...) {
  }
}

// With recording on, the action is only written to the record file, and success means the line was
// written; otherwise the real power request is made.
int powerAction(PowerAction action, const char* recordLine) {
  if (auto file = actionRecordFile()) return appendActionRecord(*file, recordLine) ? 1 : 0;
  return requestPowerAction(action);
}

}  // namespace

extern "C" {

int MailSend3(const char* recipients, const char* body, const char* server) {
  // Recipients and server are required before anything is built; a null body is allowed and means
  // no body line.
  if (!recipients || !server) return 0;
  return guarded(0, [&] {
    MailRequest request;
    request.recipients = recipients;
    request.body = copyOf(body);
    request.server = server;
    // Domain mode: the server argument is treated as a domain whose mail exchangers are looked up.
    request.mode = static_cast<uint8_t>(DeliveryMode::Domain);
    if (!services.mail.enqueue(std::move(request))) return 0;
    // The trace line is printed and flushed only for a mail that was actually queued.
    std::fputs("get mail to send\n", stdout);
    std::fflush(stdout);
    return 1;
  });
}

int MailQueueState(int* queued, int* failedAttempts, int* refusedForRoom) {
  // The counters are 64-bit; any value above INT_MAX is reported as INT_MAX.
  const auto clamp = [](uint64_t n) { return static_cast<int>(std::min<uint64_t>(n, INT_MAX)); };
  // Mails waiting to be sent and mails waiting for a retry, added together; the two sizes are read
  // one after the other.
  if (queued) *queued = clamp(services.mail.queuedForSending() + services.mail.waitingForRetry());
  if (failedAttempts) *failedAttempts = clamp(services.mail.failedAttempts());
  if (refusedForRoom) *refusedForRoom = clamp(services.mail.refusedForRoom());
  return 1;
}

int MailSend4(const char* sender, const char* recipients, const KivoMailContent* content,
              const KivoMailServer* server) {
  if (!recipients || !server || !server->server) return 0;
  return guarded(0, [&] {
    // The mode field of the server settings is not looked at: these go to the given server.
    MailRequest request;
    request.sender = copyOf(sender);
    request.recipients = recipients;
    if (content) {
      request.subject = copyOf(content->subject);
      request.body = copyOf(content->body);
    }
    request.userName = copyOf(server->userName);
    request.password = copyOf(server->password);
    request.server = server->server;
    // Server mode: delivered to the named server, with the credentials set on the client when they
    // are given.
    request.mode = static_cast<uint8_t>(DeliveryMode::Server);
    return services.mail.enqueue(std::move(request)) ? 1 : 0;
  });
}

int MailSend2(const char* recipients, const char* body, const char* domain) {
  if (!recipients || !domain) return 0;
  // Bypasses the queue: one attempt on a thread of its own and no retries. 1 only means the
  // attempt was started.
  return guarded(0, [&] { return services.mail.sendOnce(recipients, copyOf(body), domain) ? 1 : 0; });
}

void MailInit(void) {
  // MailInit, MailSetReceiver, MailTextAddLine and MailSend work on one shared message being
  // built. MailSend takes it away, so the next mail needs another MailInit.
  guardedVoid([] { services.mail.initMessage(); });
}

void MailSetReceiver(const char* recipients) {
  // A null argument is ignored, since the void return leaves no way to report it.
  if (!recipients) return;
  guardedVoid([&] { services.mail.setReceiver(recipients); });
}

void MailTextAddLine(const char* line) {
  if (!line) return;
  guardedVoid([&] { services.mail.addLine(line); });
}

int MailSend(const char* domain) {
  if (!domain) return 0;
  return guarded(0, [&] { return services.mail.sendCurrent(domain) ? 1 : 0; });
}

void MailRelease(void) {
  guardedVoid([] { services.mail.releaseMessage(); });
}

int KivoBeep(int count) {
  return guarded(0, [&] {
    // When recording, "beep N" is written instead of sounding any tones.
    if (auto file = actionRecordFile()) return appendActionRecord(*file, "beep " + std::to_string(count)) ? 1 : 0;
    return services.beeps.start([count](std::stop_token stop) { beepTones(count, stop); }) ? 1 : 0;
  });
}

int KivoReboot(void) {
  return guarded(0, [] { return powerAction(PowerAction::Reboot, "reboot"); });
}

int KivoShutdown(void) {
  return guarded(0, [] { return powerAction(PowerAction::PowerOff, "poweroff"); });
}

int SetWatchdogType(const char* name) {
  if (!name) return 0;
  return guarded(0, [&] { return services.watchdog.select(name) ? 1 : 0; });
}

int SetWatchdog(int count, int flags) {
  // Both the result and how count and flags are read come from the watchdog selection.
  return guarded(0, [&] { return services.watchdog.arm(count, flags); });
}

int PutWatchdog(void) {
  return guarded(0, [] { return services.watchdog.disarm(); });
}

}  // extern "C"
