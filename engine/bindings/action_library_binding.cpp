/*
 * Binds the action library's exports by name into an Entries table and forwards calls through it.
 * bind requires the four action exports and takes MailQueueState only when present. The new table
 * and library replace the old ones only after every required export resolves, so a failed bind
 * leaves the earlier binding as it was. Each forwarder checks its own pointer, so an unbound
 * binding does nothing.
 */
#include "action_library_binding.h"

namespace osm::engine {
namespace {

template <typename Fn>
bool bindEntry(LoadedLibrary& library, const char* name, Fn& slot, std::string& missing) {
  // The looked-up address is cast to the export's function type; null stays null.
  slot = reinterpret_cast<Fn>(library.symbol(name));
  if (slot == nullptr) missing = name;
  return slot != nullptr;
}

}  // namespace

bool ActionLibraryBinding::bind(LibraryLoader& loader, std::string& error) {
  std::unique_ptr<LoadedLibrary> library = loader.load(kActionLibraryName, error);
  if (!library) return false;
  Entries e;
  std::string missing;
  // The && chain stops at the first missing export, so `missing` names that one, and the local
  // library is unloaded when bind returns.
  if (!(bindEntry(*library, "MailSend3", e.mailSend3, missing) &&
        bindEntry(*library, "KivoBeep", e.kivoBeep, missing) &&
        bindEntry(*library, "KivoReboot", e.kivoReboot, missing) &&
        bindEntry(*library, "KivoShutdown", e.kivoShutdown, missing))) {
    error = "lacks the export " + missing;
    return false;
  }
  // Not checked: a null here only makes mailQueue() return nothing.
  e.mailQueueState = reinterpret_cast<decltype(e.mailQueueState)>(library->symbol("MailQueueState"));
  library_ = std::move(library);
  entries_ = e;
  bound_ = true;
  return true;
}

void ActionLibraryBinding::release() {
  // Entries are cleared before the library is unloaded, so no pointer into unloaded code is left
  // behind.
  entries_ = Entries{};
  bound_ = false;
  library_.reset();
}

void ActionLibraryBinding::mailSend3(const std::string& recipients, const std::string& body,
                                     const std::string& server) const {
  if (entries_.mailSend3 != nullptr) entries_.mailSend3(recipients.c_str(), body.c_str(), server.c_str());
}

void ActionLibraryBinding::beep(int count) const {
  if (entries_.kivoBeep != nullptr) entries_.kivoBeep(count);
}

void ActionLibraryBinding::reboot() const {
  if (entries_.kivoReboot != nullptr) entries_.kivoReboot();
}

void ActionLibraryBinding::shutdown() const {
  if (entries_.kivoShutdown != nullptr) entries_.kivoShutdown();
}

std::optional<ActionLibraryBinding::MailQueue> ActionLibraryBinding::mailQueue() const {
  if (entries_.mailQueueState == nullptr) return std::nullopt;
  MailQueue queue;
  // A zero result from the export is read as having no queue state to report.
  if (entries_.mailQueueState(&queue.queued, &queue.failedAttempts, &queue.refusedForRoom) == 0) return std::nullopt;
  return queue;
}

}  // namespace osm::engine
