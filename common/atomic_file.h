// Replaces a file whole: the new content goes to a temporary file in the same
// directory, is flushed to disk and renamed over the old one, so a crash or a
// full disk never leaves a truncated file behind.
#pragma once

#include <string>
#include <string_view>

namespace osm {

bool writeFileAtomically(const std::string& path, std::string_view content);

}  // namespace osm
