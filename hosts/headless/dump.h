// Screen dumps: the picture as PNG, the text grid and its attributes.
#pragma once

#include "machine/screen.h"

#include <string>

namespace sv {

// Writes NAME.png, NAME.txt and (text modes) NAME.attr of the screen into
// dir; false when any of them could not be written whole.
bool writeDump(const Screen& screen, const std::string& dir, const std::string& name);
// The text grid as dumped (25 lines, UTF-8) and the attribute lines.
std::string dumpText(const Screen& screen);
std::string dumpAttributes(const Screen& screen);

}  // namespace sv
