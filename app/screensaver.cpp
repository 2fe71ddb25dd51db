/*
 * Plays firework shows in an endless loop. Each round turns the display names into a list of
 * shows, shuffles it if asked, and plays the entries one by one on the same State and Machine.
 * Each show loads its display, or sets up the demo, into that shared state and fills in the
 * answers a user would otherwise give. A display that cannot be loaded or a platform error costs
 * only that show; other exceptions pass through and end the loop.
 */
#include "app/screensaver.h"

#include "editing/display_files.h"
#include "machine/files.h"
#include "music/playback.h"
#include "shell/bank.h"
#include "shell/sprite_bank.h"
#include "show/steps.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <random>
#include <set>
#include <system_error>

namespace sv {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view Extension = ".fir";

// The name must be longer than the extension, so a file called just ".fir" is not a display.
// Setting bit 0x20 folds the case of ASCII letters, so "COMET.FIR" matches too.
bool endsWithExtension(std::string_view name) {
    if (name.size() <= Extension.size()) return false;
    std::string_view tail = name.substr(name.size() - Extension.size());
    return std::equal(tail.begin(), tail.end(), Extension.begin(),
                      [](char a, char b) { return (a | 0x20) == (b | 0x20); });
}

std::string withoutExtension(std::string name) {
    if (endsWithExtension(name)) name.resize(name.size() - Extension.size());
    return name;
}

// The displays (.fir files) of `folder` by name, sorted; nothing when the
// folder cannot be read, with the reason in `why`.
std::vector<SaverShow> folderShows(const std::string& folder, std::string& why) {
    std::vector<SaverShow> shows;
    std::error_code ec;
    // With `ec`, a folder that cannot be opened gives a reason to report instead of an exception.
    fs::directory_iterator entries(folder, ec);
    if (ec) {
        why = ec.message();
        return shows;
    }
    for (const fs::directory_entry& entry : entries) {
        std::string leaf = entry.path().filename().string();
        std::error_code kind;
        // A folder named like a display is left out, and so is an entry whose type cannot be read.
        if (endsWithExtension(leaf) && entry.is_regular_file(kind)) shows.push_back({folder, withoutExtension(leaf)});
    }
    // The file system lists entries in no fixed order. The comparison is by character code, so
    // capitals come before small letters.
    std::sort(shows.begin(), shows.end(), [](const SaverShow& a, const SaverShow& b) { return a.name < b.name; });
    if (shows.empty()) why = "no displays there";
    return shows;
}

// Reports each line once: a saver runs for hours and meets the same faults
// every round.
class OnceLog {
public:
    explicit OnceLog(std::ostream& out) : out_(out) {}
    void operator()(const std::string& line) {
        // The whole line is the key, so the same display failing for a new reason is reported
        // again.
        if (told_.insert(line).second) out_ << "starvello: " << line << "\n" << std::flush;
    }

private:
    std::ostream& out_;
    std::set<std::string> told_;
};

// Puts the show's display into the state as the load step does, or says why
// it cannot.
bool loadShow(State& state, const SaverShow& show, std::string& why) {
    // Only the key is set here; playShow calls demoSetup afterwards, as that needs the machine.
    if (show.name.empty()) {
        state.lastKey = "d";  // the demo's set-up, as the menu's "d" runs it
        return true;
    }
    DiskFiles files(show.folder);
    auto saved = readDisplay(files, show.name, &why);
    if (!saved) return false;
    // Both refusals come before applyDisplay, so a rejected display leaves the state as it was.
    if (saved->display.routines.empty()) {
        why = "it has no routines";
        return false;
    }
    applyDisplay(saved->display, state);
    std::copy(saved->sky.begin(), saved->sky.end(), state.images.slot(Slot::UserSkyline).begin());
    state.lastKey = "r";
    return true;
}

std::string describe(const SaverShow& show) {
    if (show.name.empty()) return "the demo";
    return show.folder == "." ? show.name : show.folder + "/" + show.name;
}

// One show, from its scene to its last firework; false when it could not run.
bool playShow(State& state, Machine& machine, const SaverShow& show, bool sound, OnceLog& log) {
    std::string why;
    try {
        if (!loadShow(state, show, why)) {
            log("skipping the display " + describe(show) + ": " + why);
            return false;
        }
        if (show.name.empty()) demoSetup(state, machine);
        // Written afresh for each show, after the load or the demo's set-up, so that whatever
        // those leave in the answers does not count.
        state.musicAnswer = sound ? "y" : "n";
        state.continuousAnswer = "n";
        if (prepareUnattended(state, machine, SaverHoldSeconds) == Step::RunShow) runShow(state, machine);
        stopPlayback(machine);
        return true;
    } catch (const PlatformError& e) {
        // The error may strike in mid-show, so playback is stopped here as well and does not carry
        // on into the next show.
        stopPlayback(machine);
        log("the show of " + describe(show) + " stopped: " + e.what());
        return false;
    }
}

}  // namespace

// "0x2a00007" loses its prefix and is read in base 16 as 44040199. A bare "0x" keeps its prefix,
// and the decimal reading stops at the x. Since the number must reach the end of the text, that is
// refused, as is "12ab".
std::optional<std::uint64_t> parseWindowId(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    // X11 ids have 29 bits; 0 is no window.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || id == 0 || id > 0xffffffffu)
        return std::nullopt;
    return id;
}

WindowOptions screensaverWindow(const Options& o, const char* environment) {
    WindowOptions window;
    window.screensaver = true;
    // --mute wins over --sound.
    window.mute = o.mute || !o.saver.sound;
    window.integerScale = o.integerScale;
    if (o.saver.windowId) {
        window.intoWindow = *o.saver.windowId;
    } else if (environment && *environment) {
        // Reached only without --window-id, so a bad variable does not matter when the option is
        // given. An empty variable counts as unset.
        auto id = parseWindowId(environment);
        if (!id) fail(std::string("XSCREENSAVER_WINDOW=") + environment + " is not a window id", 1);
        window.intoWindow = *id;
    } else {
        window.intoRoot = o.saver.root;
    }
    return window;
}

std::vector<SaverShow> saverShows(const std::vector<std::string>& displays, std::vector<std::string>& faults) {
    std::vector<SaverShow> shows;
    for (const std::string& entry : displays) {
        if (entry == "demo") {
            shows.push_back({});
            continue;
        }
        std::error_code ec;
        // The slash test catches a folder that does not exist: it is then reported as a folder
        // instead of becoming a display with an empty name, which would mean the demo.
        if (fs::is_directory(entry, ec) || entry.ends_with('/')) {
            std::string why;
            auto found = folderShows(entry, why);
            if (found.empty()) faults.push_back("the folder " + entry + ": " + why);
            shows.insert(shows.end(), found.begin(), found.end());
            continue;
        }
        // "shows/comet.fir" becomes folder "shows" and name "comet", and "/comet" keeps "/" as its
        // folder. Whether the display exists is found out only when it is loaded.
        auto slash = entry.rfind('/');
        if (slash == std::string::npos)
            shows.push_back({".", withoutExtension(entry)});
        else
            shows.push_back({slash == 0 ? "/" : entry.substr(0, slash), withoutExtension(entry.substr(slash + 1))});
    }
    // The list is therefore never empty, even when every folder failed.
    if (shows.empty()) shows.push_back({});
    return shows;
}

void runScreensaver(State& state, Machine& machine, const SaverOptions& saver, std::ostream& log) {
    // What the title screen loads, without the title.
    loadSpriteBank(state, machine);
    loadCatalogues(state);
    state.blankLine = blankLineText();

    OnceLog once(log);
    std::mt19937 shuffler(std::random_device{}());
    std::optional<SaverShow> last;
    for (;;) {
        // The folders are read again each round.
        std::vector<std::string> faults;
        auto shows = saverShows(saver.displays, faults);
        for (const std::string& fault : faults) once(fault);
        if (saver.shuffle) {
            std::shuffle(shows.begin(), shows.end(), shuffler);
            // No show twice running across the rounds' seam.
            if (shows.size() > 1 && last && shows.front() == *last) std::swap(shows.front(), shows.back());
        }
        bool played = false;
        for (const SaverShow& show : shows) {
            if (playShow(state, machine, show, saver.sound, once)) played = true;
            last = show;
        }
        // Without this, a round of nothing but failures would lead straight to the next one with
        // no show between them.
        if (!played) playShow(state, machine, SaverShow{}, saver.sound, once);
    }
}

}  // namespace sv
