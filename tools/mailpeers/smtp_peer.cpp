#include "smtp_peer.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace osm::mailpeers {
namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

template <typename Done>
bool pollUntil(std::chrono::milliseconds timeout, Done done) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

SmtpPeer::SmtpPeer(SmtpPeerOptions options) : options_(std::move(options)) {
  char dir[] = "/tmp/osm-smtp-peer-XXXXXX";
  if (!::mkdtemp(dir)) throw std::runtime_error("no spool directory");
  spool_ = dir;
  std::vector<std::string> argv = {"/usr/bin/python3", OSM_MAILPEERS_SCRIPT, "--host", options_.address,
                                   "--spool", spool_};
  if (!options_.authUserPass.empty()) argv.insert(argv.end(), {"--auth", options_.authUserPass});
  for (const std::string& r : options_.refuseRcpt) argv.insert(argv.end(), {"--refuse-rcpt", r});
  if (options_.noQuitReply) argv.push_back("--no-quit-reply");
  if (options_.replyDelaySeconds > 0) argv.insert(argv.end(), {"--delay", std::to_string(options_.replyDelaySeconds)});
  if (options_.splitEhlo) argv.push_back("--split-ehlo");
  if (options_.rejectGreeting) argv.push_back("--reject-greeting");
  process_ = ChildProcess(argv, spool_ + "/peer.log");
  if (!pollUntil(std::chrono::seconds(10), [&] { return fs::exists(fs::path(spool_) / "ready"); }))
    throw std::runtime_error("SMTP peer did not start: " + readWhole(fs::path(spool_) / "peer.log"));
}

SmtpPeer::~SmtpPeer() {
  process_.stop();
  std::error_code ignored;
  fs::remove_all(spool_, ignored);
}

std::vector<ReceivedMail> SmtpPeer::messages() const {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(spool_))
    if (entry.path().extension() == ".eml" && entry.path().filename().string().starts_with("msg-"))
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<ReceivedMail> out;
  for (const auto& f : files)
    if (auto mail = decodeSpoolFile(readWhole(f))) out.push_back(std::move(*mail));
  return out;
}

std::vector<ReceivedMail> SmtpPeer::waitForMessages(size_t count, std::chrono::milliseconds timeout) const {
  std::vector<ReceivedMail> found;
  pollUntil(timeout, [&] {
    found = messages();
    return found.size() >= count;
  });
  return found;
}

size_t SmtpPeer::connections() const {
  std::string log = readWhole(fs::path(spool_) / "connections.log");
  return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
}

bool SmtpPeer::waitForConnections(size_t count, std::chrono::milliseconds timeout) const {
  return pollUntil(timeout, [&] { return connections() >= count; });
}

}  // namespace osm::mailpeers
