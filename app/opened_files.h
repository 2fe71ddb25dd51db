// Open's check in the page: whether the program would load a file the user
// opens from disk, read as its load screen reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sv {

// Why the program would not load the file `name` (UTF-8, as the page has
// it): NAME.fir with `data`, and its skyline picture `sky` (opened with it
// or stored; none when there is neither), or NAME.sky alone, read as a
// display with skyline 4 reads its picture. Nothing when it would load.
std::optional<std::string> openedFileRefusal(const std::string& name, std::string_view data,
                                             std::optional<std::string_view> sky);

}  // namespace sv
