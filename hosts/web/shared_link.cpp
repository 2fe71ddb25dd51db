#include "hosts/web/shared_link.h"

#include <emscripten.h>

#include <algorithm>

namespace {

// The address's fragment, as typed or pasted (without the page's loop
// request, web/loop.js): percent-escapes undone, so a link a chat app
// escaped reads as the one shared. At most `size` - 1 bytes of it, and its
// length in bytes.
EM_JS(int, sv_web_address_link, (char* buffer, int size), {
    var hash = typeof loopRequest == 'function' ? loopRequest().link : location.hash.slice(1);
    try {
        hash = decodeURIComponent(hash);
    } catch (e) {
    }
    stringToUTF8(hash, buffer, size);
    return lengthBytesUTF8(hash);
});

EM_JS(void, sv_web_link_refused, (const char* reason),
      { window.dispatchEvent(new CustomEvent('starvello-link-refused', {detail : UTF8ToString(reason)})); });

EM_JS(void, sv_web_offer_link, (const char* fragment),
      { window.dispatchEvent(new CustomEvent('starvello-link', {detail : UTF8ToString(fragment)})); });

}  // namespace

namespace sv::web {

std::string addressLink(std::size_t longest) {
    std::string link(longest + 2, '\0');
    const auto length = static_cast<std::size_t>(sv_web_address_link(link.data(), static_cast<int>(link.size())));
    link.resize(std::min(length, longest + 1));
    return link;
}

void linkRefused(const std::string& reason) { sv_web_link_refused(reason.c_str()); }

void offerLink(const std::string& fragment) { sv_web_offer_link(fragment.c_str()); }

}  // namespace sv::web
