// The browser backend: the screen on the page's canvas, keys from the page,
// the browser's clock, sound through Web Audio, displays kept in the
// browser's storage. The program's waits yield to the browser, so the page
// stays responsive while the program runs as it does in a window.
// This header does not include Emscripten; only the sources in this folder do.
#pragma once

#include "machine/machine.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sv::web {

// `unsaved` says whether leaving the page now would lose work; it is asked
// a few times a second while the program reads keys, and the page warns
// before it is left while the answer is yes.
std::unique_ptr<Backend> makeBackend(std::function<bool()> unsaved);

// The displays kept in the browser's storage (IndexedDB): a file is stored
// for good before write() reports success. Files longer than the largest
// display or skyline file are neither read nor taken from the user's disk.
// `kept` hears of each file read or written.
using KeptFile = std::function<void(std::string_view name, std::string_view data)>;
std::unique_ptr<Files> makeStoredFiles(std::size_t largestDisplay, std::size_t largestSkyline, KeptFile kept);

// Tells the page the program has ended, with its last screen on the canvas
// (blank after the boss key), or why it could not start: the page offers to
// start again.
void programEnded(const Screen& screen, const std::string& program);
void programFailed(const std::string& message);

}  // namespace sv::web
