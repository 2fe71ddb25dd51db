// Before a headless run: that no output is a folder, and that no two of the
// run's files (nor an output and an input) are one file.
#pragma once

#include "app/options.h"
#include "hosts/headless/key_script.h"

#include <vector>

namespace sv {

// The files the run writes, and those it reads that a write could destroy:
// no output may be a folder, and no two of them (nor an output and an input)
// may be one file, which the later would silently replace. Exits with
// status 2, naming them, when they are.
void checkFiles(const Options& o, const std::vector<ScriptItem>& script);

}  // namespace sv
