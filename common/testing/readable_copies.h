// Copies of files that a test hands to a process running as another,
// unprivileged user. The checkout and the build may live where that user
// cannot read (a clone under /root, mode 0700), so such a test never points
// the process at them: it copies what the process runs into a directory of
// its own that every user can read, removed again with this object.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace osm::testing {

class ReadableCopies {
 public:
  ReadableCopies() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "osm-readable-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no directory for readable copies");
    dir_ = pattern;
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  ~ReadableCopies() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ReadableCopies(const ReadableCopies&) = delete;
  ReadableCopies& operator=(const ReadableCopies&) = delete;

  // A copy of `file` that every user can read and run; its path.
  std::filesystem::path add(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    const fs::path copy = dir_ / file.filename();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return copy;
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace osm::testing
