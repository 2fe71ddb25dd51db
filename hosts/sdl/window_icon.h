// The program's icon for the window itself, so that window lists and task
// switchers show it: tools/make_icon draws it at build time, from the same
// master as the installed 64 x 64 icon.
#pragma once

namespace sv::window {

constexpr int IconSize = 64;
// RGBA, row by row, IconSize x IconSize.
extern const unsigned char IconPixels[IconSize * IconSize * 4];

}  // namespace sv::window
