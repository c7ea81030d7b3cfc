// osmctl's output: aligned tables for people, JSON for scripts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace osm::ctl {

std::string jsonString(std::string_view text);
std::string jsonNumber(double value);

// Columns padded to their widest cell; the first row is the heading.
std::string formatTable(const std::vector<std::vector<std::string>>& rows);

}  // namespace osm::ctl
