// Replaces a file whole: the new content goes to a temporary file in the same
// directory, is flushed to disk and renamed over the old one, so a crash or a
// full disk never leaves a truncated file behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace osm {

// The new file keeps the old one's mode, or gets 0644 when there was none;
// `mode`, when given, is used instead (a private key's 0600 whatever was there).
bool writeFileAtomically(const std::string& path, std::string_view content, std::optional<mode_t> mode = std::nullopt);

// Removes the temporary files a killed rewrite of `names` in `directory` left
// behind ("NAME.XXXXXX"); how many were removed.
std::size_t removeLeftoverTemporaries(const std::string& directory, std::initializer_list<std::string_view> names);

}  // namespace osm
