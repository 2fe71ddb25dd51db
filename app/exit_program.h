// Leaving: the external program the program names is run in its place,
// found on PATH and started with exec, never through a shell.
#pragma once

#include <optional>
#include <string>

namespace sv {

// The external program's full path, from PATH's absolute entries only:
// never the current folder, never a shell.
std::optional<std::string> findOnPath(const std::string& program);

// Runs `program` in this process's place (exec). Returns 0 when there is
// none to run (empty: the window was closed; or not on PATH), or when it
// could not be started (the reason on stderr).
int leaveFor(const std::string& program);

}  // namespace sv
