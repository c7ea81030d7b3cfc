// GetAlertLogFromFile: fetches the engine's alert log and keeps it as
// "osmalert.log" in the user's directory. The file name is fixed: nothing
// from outside chooses where the copy goes.
#include <cstring>

#include "atomic_file.h"
#include "osmextension.h"
#include "procedure_call.h"
#include "user_files.h"

namespace {

constexpr const char* kLocalCopyName = "osmalert.log";
// The console's path buffer holds 512 characters; a longer path is not given.
constexpr std::size_t kMaxPathLength = 511;

}  // namespace

extern "C" int GetAlertLogFromFile(char* path, int* pathLength) {
  return osm::client::forward<osm::rpc::procedure::GetAlertLogFromFile>(
      osm::client::NoArguments{}, [&](const osm::rpc::AlertLogReply& reply) {
        if (reply.result() != 1) return reply.result();
        if (reply.length() < 0 || static_cast<std::size_t>(reply.length()) != reply.data().size()) return 0;
        const std::string target = osm::client::userFilesDirectory() + "/" + kLocalCopyName;
        // Replaced whole, never written through a link someone left at the path.
        if (!osm::writeFileAtomically(target, reply.data())) return 1;
        if (path != nullptr && pathLength != nullptr && target.size() <= kMaxPathLength) {
          std::memcpy(path, target.data(), target.size());
          *pathLength = static_cast<int>(target.size());
        }
        return 1;
      });
}
