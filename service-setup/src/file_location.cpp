/*
 * Finds a program or kernel module file and returns its canonical path, or a not-found result. A
 * program name containing a slash is used as it is. Otherwise each PATH directory is tried, then
 * the current directory. A module is found by walking a module tree for the name, with or without
 * a compression suffix. moduleNameOf turns a path back into a bare module name.
 */
#include "file_location.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace osm::svcsetup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultSearchPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
constexpr std::array<std::string_view, 4> kModuleSuffixes = {".ko.xz", ".ko.zst", ".ko.gz", ".ko"};

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isRunnableFile(const std::string& path) { return isRegularFile(path) && ::access(path.c_str(), X_OK) == 0; }

LocatedFile fullPathOf(const std::string& found) {
  std::error_code error;
  const fs::path full = fs::canonical(found, error);
  // A file that exists but cannot be canonicalised reports noFullPath, which is kept apart from
  // not found.
  if (error) return {LocateResult::noFullPath, {}};
  return {LocateResult::found, full.string()};
}

std::string searchPath() {
  const char* path = std::getenv("PATH");
  return path != nullptr && *path != '\0' ? path : std::string(kDefaultSearchPath);
}

}  // namespace

LocatedFile locateProgram(std::string_view file) {
  if (file.empty()) return {};
  const std::string name(file);
  if (name.find('/') != std::string::npos) {
    return isRunnableFile(name) ? fullPathOf(name) : LocatedFile{};
  }
  const std::string path = searchPath();
  std::size_t start = 0;
  // The <= lets the loop see an empty last entry, which stands for the current directory. For
  // example, with "a:" it tries "a", then start=2 gives "" and so ".", then start=3 ends the loop.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::string directory = path.substr(start, end - start);
    const std::string candidate = (directory.empty() ? std::string(".") : directory) + "/" + name;
    if (isRunnableFile(candidate)) return fullPathOf(candidate);
    start = end + 1;
  }
  // After the search the current directory is tried as well, even when PATH did not list it.
  return isRunnableFile("./" + name) ? fullPathOf("./" + name) : LocatedFile{};
}

LocatedFile locateKernelModule(std::string_view file, const std::string& moduleTree) {
  if (file.empty()) return {};
  const std::string name(file);
  // A name that contains a slash, or that names a file in the current directory, is used directly
  // without walking the tree.
  if (name.find('/') != std::string::npos || isRegularFile(name)) {
    return isRegularFile(name) ? fullPathOf(name) : LocatedFile{};
  }
  std::error_code error;
  // Any iteration error, such as an unreadable directory, ends the walk with nothing found.
  for (fs::recursive_directory_iterator it(moduleTree, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string leaf = it->path().filename().string();
    if (leaf == name) return fullPathOf(it->path().string());
    for (std::string_view suffix : kModuleSuffixes) {
      // The length check together with the prefix and suffix checks means the leaf is exactly name
      // plus suffix. "ipmi_si" matches "ipmi_si.ko.xz" but not "ipmi_si_x.ko".
      if (leaf.size() == name.size() + suffix.size() && leaf.starts_with(name) && leaf.ends_with(suffix)) {
        return fullPathOf(it->path().string());
      }
    }
  }
  return {};
}

std::string moduleNameOf(std::string_view path) {
  std::string name(path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1));
  // At most one suffix is removed: "/lib/x/ipmi_si.ko.zst" gives "ipmi_si".
  for (std::string_view suffix : kModuleSuffixes) {
    if (name.ends_with(suffix)) {
      name.resize(name.size() - suffix.size());
      break;
    }
  }
  if (name.empty()) return {};
  // Any character other than a letter, a digit, '_' or '-' gives an empty name.
  for (char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!allowed) return {};
  }
  return name;
}

std::string runningKernelModuleTree() {
  struct utsname system {};
  // If uname fails, the whole of /lib/modules is searched.
  if (::uname(&system) != 0) return "/lib/modules";
  return std::string("/lib/modules/") + system.release;
}

}  // namespace osm::svcsetup
