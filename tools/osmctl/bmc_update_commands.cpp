/*
 * Runs the osmctl sdr, fru and firmware subcommands: each takes exactly a subcommand word and a
 * file path, reads that file whole through fileArgument and passes its bytes to the update
 * library. The SDR and FRU updates are single calls whose result 1 means done. The flash is
 * started and then polled every 100 ms through FirmwareFlashRatio until it reports one of two end
 * states, with a bar drawn on a terminal. report prints every outcome as text or JSON, and the
 * exit code is kExitDone on success and kExitRefused otherwise.
 */
#include "bmc_update_commands.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "commands.h"
#include "fwburn.h"
#include "output.h"

namespace osm::ctl {
namespace {

// Flash status values 0 to 100 are a percentage and higher ones are stages (see stage); 122 and
// 121 are the only two that end the polling.
constexpr int kFlashLeft = 122;
constexpr int kFlashLeavingFailed = 121;
constexpr int kBarWidth = 40;

// Returns false only when the file cannot be opened; `text` is left untouched then.
bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream content;
  content << in.rdbuf();
  text = content.str();
  return true;
}

int usageOf(const char* text) {
  std::cerr << "osmctl: " << text << "\n";
  return kExitUsage;
}

// A file named on the command line, whole; a usage error when it cannot be read.
bool fileArgument(const CtlOptions& o, const char* sub, std::string& text, int& exitCode) {
  // A wrong argument count or a wrong subcommand word gives kExitUsage without a message; the
  // callers print the usage text only for a wrong count.
  if (o.arguments.size() != 2 || o.arguments[0] != sub) {
    exitCode = kExitUsage;
    return false;
  }
  // A file over 16 MiB counts as unreadable, which keeps its size within the int the library calls
  // take.
  if (!readFile(o.arguments[1], text) || text.size() > 16u * 1024 * 1024) {
    std::cerr << "osmctl: cannot read " << o.arguments[1] << "\n";
    exitCode = kExitUsage;
    return false;
  }
  return true;
}

// The JSON form leaves out `what` and carries only the success flag and the library's result.
void report(const CtlOptions& o, bool done, const std::string& what, int result) {
  if (o.json) {
    std::cout << "{\"done\":" << (done ? "true" : "false") << ",\"result\":" << result << "}\n";
  } else {
    std::cout << what << (done ? " done" : " failed") << " (result " << result << ")\n";
  }
}

std::string stage(int status) {
  switch (status) {
    case 112: return "entering update mode";
    case 113: return "update mode entered";
    case 115: return "ready";
    case 116: return "querying the state";
    case 117: return "state known";
    case 119: return "leaving update mode";
    case 120: return "update mode left";
    case 121: return "leaving update mode failed";
    case 122: return "done";
    default: return "";
  }
}

void drawBar(int status) {
  std::string line = "\r[";
  // Stage statuses above 100 show a full bar, e.g. 115 draws 40 '#' and "100% ready"; status 50
  // fills 20 of the 40 cells.
  const int percent = status <= 100 ? status : 100;
  const int filled = percent * kBarWidth / 100;
  line += std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kBarWidth - filled), ' ');
  // The trailing spaces blank out any longer stage text left by the previous draw, since "\r"
  // returns to the start of the same line.
  line += "] " + std::to_string(percent) + "% " + stage(status) + "            ";
  std::cerr << line << std::flush;
}

}  // namespace

int sdrCommand(const CtlOptions& o) {
  std::string text;
  int exitCode = kExitDone;
  // With two arguments, a wrong subcommand word or an unreadable file returns the kExitUsage that
  // fileArgument set.
  if (!fileArgument(o, "update", text, exitCode)) return o.arguments.size() != 2 ? usageOf("sdr update FILE") : exitCode;
  const int result = UpdataSdrWithBuf(text.data(), static_cast<int>(text.size()));
  report(o, result == 1, "the SDR update", result);
  return result == 1 ? kExitDone : kExitRefused;
}

int fruCommand(const CtlOptions& o) {
  std::string text;
  int exitCode = kExitDone;
  if (!fileArgument(o, "update", text, exitCode)) return o.arguments.size() != 2 ? usageOf("fru update FILE") : exitCode;
  const int result = UpdataFruWithBuf(text.data(), static_cast<int>(text.size()));
  report(o, result == 1, "the FRU update", result);
  return result == 1 ? kExitDone : kExitRefused;
}

int firmwareCommand(const CtlOptions& o) {
  std::string image;
  int exitCode = kExitDone;
  if (!fileArgument(o, "flash", image, exitCode)) return o.arguments.size() != 2 ? usageOf("firmware flash IMAGE") : exitCode;
  // When the flash cannot start, the current status byte is reported as the result.
  if (KivoFirmwareFlash(image.data(), static_cast<int>(image.size())) != 1) {
    report(o, false, "starting the flash", FirmwareFlashRatio());
    return kExitRefused;
  }
  // The flash runs in the library's thread; its status byte is the progress.
  const bool bar = !o.json && ::isatty(STDERR_FILENO);
  int status = FirmwareFlashRatio();
  while (status != kFlashLeft && status != kFlashLeavingFailed) {
    if (bar) drawBar(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    status = FirmwareFlashRatio();
  }
  // The last status is drawn once more, then a newline so later output starts on its own line.
  if (bar) {
    drawBar(status);
    std::cerr << "\n";
  }
  report(o, status == kFlashLeft, "the firmware flash", status);
  return status == kFlashLeft ? kExitDone : kExitRefused;
}

}  // namespace osm::ctl
