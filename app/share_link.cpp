/*
 * Builds the link of a saved display from the page's address, a '#' and the encoded display, and
 * reads such a link back. Faults go to fail, which does not return, so the code after each check
 * can rely on the value being there.
 */
#include "app/share_link.h"

#include "app/qr_code.h"
#include "editing/display_files.h"
#include "editing/display_link.h"

#include <cstdlib>
#include <iostream>

namespace sv {

// "shows/comet.fir" gives folder "shows" and name "comet", whatever `folder` is. "shows/" gives an
// empty name, which printLink refuses.
NamedDisplay namedDisplay(const std::string& typed, const std::string& folder) {
    NamedDisplay d{folder, typed};
    if (auto slash = typed.rfind('/'); slash != std::string::npos) {
        d.folder = slash == 0 ? "/" : typed.substr(0, slash);
        d.name = typed.substr(slash + 1);
    }
    if (d.name.size() > 4 && d.name.substr(d.name.size() - 4) == ".fir") d.name.resize(d.name.size() - 4);
    return d;
}

bool isDisplayLink(const std::string& typed) { return typed.find('#') != std::string::npos; }

std::string pageUrl(const Options& o) {
    std::string url = o.pageUrl;
    // The flag decides, not the text: an empty --page-url still overrides the environment.
    if (!o.pageUrlGiven) {
        const char* env = std::getenv("STARVELLO_PAGE_URL");
        url = env ? env : "";
    }
    return url.substr(0, url.find('#'));
}

SavedDisplay openedLink(const std::string& link) {
    std::string reason;
    auto saved = readDisplayLink(link, &reason);
    if (!saved) fail("--open: cannot open the link: " + reason, 1);
    return *saved;
}

int printLink(const Options& o) {
    const NamedDisplay named = namedDisplay(o.link, o.folder);
    if (named.name.empty()) fail("--link " + o.link + ": no display name");
    DiskFiles files(named.folder);
    std::string reason;
    const auto saved = readDisplay(files, named.name, &reason);
    if (!saved) fail("cannot load the display " + named.name + ".fir: " + reason, 1);
    // pageUrl has cut off any fragment, so this '#' is the first in the link. Without a page the
    // link starts with it, and isDisplayLink still recognises it.
    const std::string link = pageUrl(o) + "#" + displayLink(*saved);
    std::cout << link << "\n";
    // The warning goes to stderr, which keeps it out of piped output.
    if (link.size() > ChatLinkCharacters)
        std::cerr << "starvello: the link is " << link.size()
                  << " characters long; some chat apps cut links longer than " << ChatLinkCharacters << "\n";
    if (!o.qr) return 0;
    // The link is already printed, so a failure from here on loses only the QR code.
    const auto code = qrCode(link);
    if (!code) fail("the link is too long for a QR code", 1);
    if (o.qrFile.empty()) {
        std::cout << qrForTerminal(*code);
    } else if (!writeQrPng(o.qrFile, *code)) {
        fail("cannot write the QR code " + o.qrFile, 1);
    }
    return 0;
}

}  // namespace sv
