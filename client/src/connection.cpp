#include "connection.h"

namespace osm::client {

Connection& Connection::instance() {
  static Connection connection;
  return connection;
}

Connection::Use Connection::current() {
  std::lock_guard guard(mutex_);
  return Use{binding_, generation_};
}

void Connection::recover(uint32_t seenGeneration) {
  std::lock_guard guard(mutex_);
  if (seenGeneration != generation_) return;  // another thread already rebound
  ++generation_;
  // Calls still using the old binding hold their own reference to it.
  binding_.reset();
  std::string error;
  binding_ = Binding::make(server_, identity_, error);
  lastError_ = error;
}

std::string Connection::lastError() {
  std::lock_guard guard(mutex_);
  return lastError_;
}

}  // namespace osm::client
