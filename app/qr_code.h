// A link as a QR code (Debian's libqrencode): for the terminal, in
// half-block characters, and as a PNG picture.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

// The code's modules, row by row (true: dark), without the quiet zone;
// nullopt when the text is too long for any QR code.
using QrModules = std::vector<std::vector<bool>>;
std::optional<QrModules> qrCode(std::string_view text);

// Two rows of modules a line, dark on light whatever the terminal's own
// colours, with the quiet zone of 4 modules around it that readers need.
std::string qrForTerminal(const QrModules& modules);

// A PNG picture of `scale` pixels a module, with the quiet zone; false when
// it cannot be written.
bool writeQrPng(const std::string& path, const QrModules& modules, int scale = 8);

}  // namespace sv
