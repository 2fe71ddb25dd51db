// The page's side of display links: the link in the page's address, a link
// refused, and the link of the display current now for the Share control
// (web/share.js). This header does not include Emscripten.
#pragma once

#include <cstddef>
#include <string>

namespace sv::web {

// What follows the '#' of the page's address; empty when nothing does. A
// longer one than `longest` bytes comes back one byte longer than that.
std::string addressLink(std::size_t longest);

// Tells the page that the address's link cannot be opened, and why.
void linkRefused(const std::string& reason);

// Offers the page the fragment of the current display's link for its Share
// control; an empty one takes the control away.
void offerLink(const std::string& fragment);

}  // namespace sv::web
