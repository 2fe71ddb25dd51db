// A display as a link: PAGE#FRAGMENT, the fragment holding the whole display
// (routines, skyline choice, playlist and, for skyline "4", its picture), so
// that a link pasted into a chat opens the page and plays the show without a
// server. docs/LINKS.md gives the layout for anyone writing another reader.
//
// The fragment is a version tag ("1."), then base64url without padding of a
// raw deflate stream of the display's canonical bytes followed by their
// CRC-32. Every version issued is read forever.
#pragma once

#include "editing/display_files.h"
#include "machine/files.h"
#include "machine/machine.h"
#include "shell/state.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

// The tag of the links this program writes.
constexpr std::string_view LinkTag = "1.";
// The largest canonical form the reader inflates: a display with every
// count and number at its widest and a skyline choice as long as a display
// file can hold, with the picture. More is refused as it inflates.
constexpr std::size_t MaxLinkPayloadBytes = 8192;
// The longest fragment the reader looks at: the largest payload stored
// uncompressed, in base64url. A longer one is refused unread.
constexpr std::size_t MaxLinkCharacters = LinkTag.size() + (MaxLinkPayloadBytes + 5 + 4) * 4 / 3 + 4;
// Some chat apps cut links longer than this.
constexpr std::size_t ChatLinkCharacters = 2000;

// The canonical bytes of a display (before deflate): the same display always
// gives the same bytes. The display is one readDisplay accepts.
std::vector<std::uint8_t> canonicalDisplayBytes(const SavedDisplay& display);

// The fragment (without '#') of the display's link.
std::string displayLink(const SavedDisplay& display);

// The fragment of a link: what follows its first '#', or the text itself
// when it has none; without the page's words (below).
std::string_view linkFragment(std::string_view link);

// The page's words before the display in a fragment, each ended by ',':
// "loop,1.…" plays the display again and again. They are no part of the
// display and change nothing in it.
constexpr std::string_view LoopWord = "loop";
bool linkHasWord(std::string_view link, std::string_view word);

// Reads a whole link, "#FRAGMENT" or the fragment alone. Fails (nullopt, with
// a reason for the user in *reason) when the link is cut short or was
// changed, is of a newer version than this program reads, inflates past any
// display, or holds a display that readDisplay would refuse as a file (with
// readDisplay's own reason).
std::optional<SavedDisplay> readDisplayLink(std::string_view link, std::string* reason = nullptr);

// Start-up for a display opened from a link: what the title screen loads
// (BankMissing without the sprite bank), then the display put in the state
// as the load step puts it, its show to run continuously with `loop`. The
// run then starts at Step::LinkSummary.
void openSharedDisplay(const SavedDisplay& display, State& state, Machine& machine, bool loop = false);

// The display a Share control offers: the one in the state once it is
// built, loaded or opened from a link; nullopt while there is none, during
// the demo, and while a display is being built (a display saved before any
// skyline was chosen, too: it cannot be told from one).
std::optional<SavedDisplay> currentDisplay(const State& state);

// Base64url without padding (RFC 4648, section 5). Decoding refuses any
// other character, a length no encoding has, and set bits past the data.
std::string encodeBase64Url(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> decodeBase64Url(std::string_view text);

// A folder with one display from a link in front of another: NAME.fir and
// NAME.sky are the link's files (as the save step would write them), listed
// with the others; every other file, and every write, is the folder behind.
class LinkedDisplayFiles : public Files {
public:
    LinkedDisplayFiles(Files& behind, std::string name, const SavedDisplay& display);
    std::optional<std::string> read(const std::string& name, std::size_t limit) override;
    bool write(const std::string& name, std::string_view data) override;
    bool writeAll(std::span<const FileData> files) override;
    bool remove(const std::string& name) override;
    std::optional<std::vector<std::string>> list(std::string_view pattern) override;
    void settle() override;

private:
    bool passOn(bool ok);

    Files& behind_;
    std::string name_;
    std::string fir_, sky_;  // sky_ empty: the display has no picture
};

}  // namespace sv
