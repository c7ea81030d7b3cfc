/*
 * Keeps, for each user name, an HMAC-SHA256 of user and secret under a random per-process key,
 * together with an expiry. holds compares in constant time and erases an expired entry it finds.
 * remember replaces the user's entry and keeps the map bounded.
 */
#include "logon_cache.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace osm::engine {

LogonCache::LogonCache() {
  // Construction fails when OpenSSL cannot supply random bytes for the key.
  if (RAND_bytes(key_.data(), static_cast<int>(key_.size())) != 1) throw std::runtime_error("no random bytes for the logon cache");
}

LogonCache::Digest LogonCache::digest(std::string_view user, std::string_view password) const {
  // The zero byte cannot occur in either text (the check refuses it), so the
  // pair is encoded without ambiguity.
  std::string message;
  message.reserve(user.size() + password.size() + 1);
  message.append(user).push_back('\0');
  message.append(password);
  Digest out{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), out.data(), &length);
  // Wipes the copy of the password built into message.
  OPENSSL_cleanse(message.data(), message.size());
  return out;
}

bool LogonCache::holds(std::string_view user, std::string_view password, Clock::time_point now) {
  const Digest wanted = digest(user, password);
  std::lock_guard guard(mutex_);
  const auto it = entries_.find(std::string(user));
  if (it == entries_.end()) return false;
  if (now >= it->second.second) {
    entries_.erase(it);
    return false;
  }
  // CRYPTO_memcmp takes the same time wherever the digests differ.
  return CRYPTO_memcmp(it->second.first.data(), wanted.data(), wanted.size()) == 0;
}

void LogonCache::remember(std::string_view user, std::string_view password, Clock::time_point now) {
  const Digest value = digest(user, password);
  std::lock_guard guard(mutex_);
  if (entries_.size() >= kMaxEntries) {
    // When full, expired entries go first. If none had expired, the entry with the smallest user
    // name goes, because std::map is ordered by key.
    std::erase_if(entries_, [now](const auto& entry) { return now >= entry.second.second; });
    if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
  }
  entries_[std::string(user)] = {value, now + kLifetime};
}

}  // namespace osm::engine
