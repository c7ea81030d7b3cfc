// The library's one connection state: the stored server and identity, the
// current binding and the generation counter that turns a failure seen by
// several threads at once into one recovery.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "binding.h"

namespace osm::client {

class Connection {
 public:
  struct Use {
    std::shared_ptr<Binding> binding;  // null when none could be made
    uint32_t generation;
  };

  static Connection& instance();

  // Replaces the stored texts and the binding; runs `logon` on the new
  // binding under the connection lock (SetServer's whole body holds it).
  template <typename Logon>
  int setServer(Identity identity, std::optional<std::string> server, Logon&& logon) {
    std::lock_guard guard(mutex_);
    identity_ = std::move(identity);
    server_ = std::move(server);
    binding_.reset();
    std::string error;
    binding_ = Binding::make(server_, identity_, error);
    lastError_ = error;
    return logon(binding_);
  }

  Use current();
  // After a failed call: rebinds once per generation.
  void recover(uint32_t seenGeneration);
  std::string lastError();

 private:
  std::mutex mutex_;
  Identity identity_;
  std::optional<std::string> server_;
  std::shared_ptr<Binding> binding_;
  uint32_t generation_ = 0;
  std::string lastError_;
};

}  // namespace osm::client
