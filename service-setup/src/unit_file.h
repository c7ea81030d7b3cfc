// Texts of the files svcsetup registers: a service unit for a program (the
// engine's own unit when the program is the engine) and a modules-load.d entry
// for a kernel module. Nothing taken from the command line can add a line or a
// setting to them.
#pragma once

#include <string>
#include <string_view>

namespace osm::svcsetup {

inline constexpr std::string_view kEngineProgramName = "osmdataengine";

// One ExecStart= word: quoted, C-escaped, with '%' and '$' doubled so systemd
// neither expands specifiers nor variables in it.
std::string quotedExecPath(std::string_view path);

// A single-line text for Description=: control bytes become spaces, '%' doubled.
std::string descriptionText(std::string_view text);

// `engineTemplate` is the engine's unit; its ExecStart= line is replaced.
std::string programUnitText(std::string_view programPath, std::string_view serviceName, std::string_view engineTemplate);

std::string moduleListText(std::string_view moduleName, std::string_view serviceName);

// The module name in a modules-load.d file: its first line that is not a comment.
std::string moduleNameInList(std::string_view text);

}  // namespace osm::svcsetup
