/*
 * Runs the Python SMTP peer script in a fresh temporary spool directory, passing each option as a
 * command-line flag and sending its output to peer.log there. The constructor waits for the script
 * to create a "ready" file. The queries read only the files the script writes: msg-*.eml messages
 * decoded in file-name order, plus connections.log and closed.log, where each line counts one
 * connection opened or closed. The destructor stops the script before deleting the spool.
 */
#include "smtp_peer.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testing/wait_until.h"

namespace osm::mailpeers {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, so the log counts are 0 until the peer writes them.
std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

size_t linesOf(const fs::path& path) {
  const std::string text = readWhole(path);
  // Only newline characters are counted, so a line still being written is not counted yet.
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

SmtpPeer::SmtpPeer(SmtpPeerOptions options) : options_(std::move(options)) {
  // mkdtemp replaces the XXXXXX in place, creating a unique directory.
  char dir[] = "/tmp/osm-smtp-peer-XXXXXX";
  if (!::mkdtemp(dir)) throw std::runtime_error("no spool directory");
  spool_ = dir;
  std::vector<std::string> argv = {"/usr/bin/python3", OSM_MAILPEERS_SCRIPT, "--host", options_.address,
                                   "--spool", spool_};
  if (!options_.authUserPass.empty()) argv.insert(argv.end(), {"--auth", options_.authUserPass});
  for (const std::string& r : options_.refuseRcpt) argv.insert(argv.end(), {"--refuse-rcpt", r});
  if (options_.noQuitReply) argv.push_back("--no-quit-reply");
  // std::to_string prints a double with six decimals, e.g. 0.5 becomes "0.500000".
  if (options_.replyDelaySeconds > 0) argv.insert(argv.end(), {"--delay", std::to_string(options_.replyDelaySeconds)});
  if (options_.splitEhlo) argv.push_back("--split-ehlo");
  if (options_.rejectGreeting) argv.push_back("--reject-greeting");
  // process_ starts default-constructed (no pid) and is move-assigned the running peer here.
  process_ = ChildProcess(argv, spool_ + "/peer.log");
  // On timeout the peer's log is put into the exception message; the process_ member's destructor
  // then stops the peer.
  if (!testing::waitUntil([&] { return fs::exists(fs::path(spool_) / "ready"); }, std::chrono::seconds(30)))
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
  // Messages come back in file-name order; files that fail to decode are skipped.
  std::sort(files.begin(), files.end());
  std::vector<ReceivedMail> out;
  for (const auto& f : files)
    if (auto mail = decodeSpoolFile(readWhole(f))) out.push_back(std::move(*mail));
  return out;
}

std::vector<ReceivedMail> SmtpPeer::waitForMessages(size_t count, std::chrono::milliseconds timeout) const {
  std::vector<ReceivedMail> found;
  testing::waitUntil(
      [&] {
        found = messages();
        return found.size() >= count;
      },
      timeout);
  return found;
}

size_t SmtpPeer::connections() const { return linesOf(fs::path(spool_) / "connections.log"); }

bool SmtpPeer::waitForConnections(size_t count, std::chrono::milliseconds timeout) const {
  return testing::waitUntil([&] { return connections() >= count; }, timeout);
}

bool SmtpPeer::waitForAllClosed(std::chrono::milliseconds timeout) const {
  // Equal counts mean that every connection logged so far also has a closed line.
  return testing::waitUntil([&] { return linesOf(fs::path(spool_) / "closed.log") == connections(); }, timeout);
}

}  // namespace osm::mailpeers
