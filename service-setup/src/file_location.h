// Finding the full path of the file a service runs: a program by the shell's
// rules (a name with a '/' as given, a bare name on $PATH, then the working
// directory), a kernel module by path or by name in the running kernel's tree.
#pragma once

#include <string>
#include <string_view>

namespace osm::svcsetup {

enum class LocateResult { found, notFound, noFullPath };

struct LocatedFile {
  LocateResult result = LocateResult::notFound;
  std::string fullPath;  // set when found
};

LocatedFile locateProgram(std::string_view file);

// `moduleTree` is searched for a bare name (NAME, NAME.ko, NAME.ko.xz, .zst, .gz).
LocatedFile locateKernelModule(std::string_view file, const std::string& moduleTree);

// The module name modprobe knows a module file by: its file name without the
// ".ko" and compression suffixes; empty when that is no valid module name.
std::string moduleNameOf(std::string_view path);

// /lib/modules/<release of the running kernel>.
std::string runningKernelModuleTree();

}  // namespace osm::svcsetup
