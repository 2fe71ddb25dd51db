// --link: the link that opens a saved display in the web page and plays it.
#pragma once

#include "app/options.h"
#include "editing/display_files.h"
#include "machine/files.h"

#include <string>

namespace sv {

// A display named as --show and --link take it: NAME, NAME.fir, or either
// with a folder before it (the display's folder then, instead of `folder`).
struct NamedDisplay {
    std::string folder;
    std::string name;
};
NamedDisplay namedDisplay(const std::string& typed, const std::string& folder);

// Whether --show was given a link rather than a display's name: a link
// holds a '#'.
bool isDisplayLink(const std::string& typed);

// The page the links open: --page-url, else $STARVELLO_PAGE_URL, without any
// fragment of its own; empty when neither is given.
std::string pageUrl(const Options& o);

// The display of --open's link, or the reason on stderr and status 1.
SavedDisplay openedLink(const std::string& link);

// Prints the link of display o.link (and its QR code with --qr); status 0,
// or 1 with the reason on stderr when the display cannot be read, or the
// picture written.
int printLink(const Options& o);

}  // namespace sv
