// Where osmctl takes a password from: a file, a variable or the terminal with
// echo off. Never the command line.
#pragma once

#include <optional>
#include <string>

namespace osm::ctl {

std::optional<std::string> readPassword(const std::optional<std::string>& file, const std::string& variable,
                                        const std::string& prompt, std::string& error);

}  // namespace osm::ctl
