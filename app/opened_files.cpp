// Open's check in the page (storage.js): a file from the user's disk is
// stored only if the program would load it. Each is read here as the load
// screen reads it (readDisplay), from the files opened with it and, for a
// display's skyline, the one already stored, so its reason for refusing one
// is the load screen's.
#include "app/opened_files.h"

#include "editing/display_files.h"
#include "machine/cp437.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

bool sameName(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return fold(x) == fold(y); });
}

// The files of one check, read as the browser's storage reads them
// (hosts/web/stored_files.cpp): a name in any letter case, nothing longer than asked.
class OpenedFiles final : public sv::Files {
public:
    void add(std::string name, std::string_view data) { files_.emplace_back(std::move(name), data); }

    std::optional<std::string> read(const std::string& name, std::size_t limit) override {
        for (const auto& [stored, data] : files_) {
            if (!sameName(stored, name)) continue;
            if (data.size() > limit) {
                fail("larger than a display's file can be");
                return std::nullopt;
            }
            return std::string(data);
        }
        fail("no such file", true);
        return std::nullopt;
    }
    bool write(const std::string&, std::string_view) override { return fail("not written here"); }
    bool remove(const std::string&) override { return fail("not removed here"); }
    std::optional<std::vector<std::string>> list(std::string_view) override { return std::vector<std::string>{}; }

private:
    std::vector<std::pair<std::string, std::string_view>> files_;
};

}  // namespace

namespace sv {

std::optional<std::string> openedFileRefusal(const std::string& name, std::string_view data,
                                             std::optional<std::string_view> sky) {
    const auto typed = sv::cp437NameFromUtf8(name);
    if (!typed || typed->size() < 5) return "its name has characters the program cannot type";
    const std::string display = typed->substr(0, typed->size() - 4);
    const bool skyline = sameName(typed->substr(typed->size() - 4), ".sky");
    OpenedFiles files;
    std::string why;
    if (skyline) {
        // A skyline is read as a display with skyline 4 reads its picture.
        const std::string owner = sv::writeDisplayFile(sv::DisplayFile{{}, "4", {}});
        files.add(display + ".fir", owner);
        files.add(*typed, data);
        if (sv::readDisplay(files, display, &why)) return std::nullopt;
        const std::string own = "its skyline picture " + display + ".sky ";
        if (why.starts_with(own)) why.erase(0, own.size());
        return why;
    }
    files.add(*typed, data);
    if (sky) files.add(display + ".sky", *sky);
    if (sv::readDisplay(files, display, &why)) return std::nullopt;
    return why;
}

}  // namespace sv

// For storage.js (the page's build exports it): 1 when the program would
// load the file NAME (UTF-8) of `size` bytes at `data`, with its skyline at
// `sky` (`skySize` -1 for none); else 0, and why, in UTF-8, into `reason`.
extern "C" int sv_web_check_opened(const char* name, const char* data, int size, const char* sky, int skySize,
                                   char* reason, int reasonSize) {
    std::optional<std::string_view> skyline;
    if (skySize >= 0) skyline = std::string_view(sky, static_cast<std::size_t>(skySize));
    const auto why =
        sv::openedFileRefusal(name, std::string_view(data, static_cast<std::size_t>(std::max(size, 0))), skyline);
    if (!why) return 1;
    const std::string text = sv::cp437ToUtf8(*why);
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(std::max(reasonSize - 1, 0)));
    std::copy_n(text.begin(), n, reason);
    if (reasonSize > 0) reason[n] = '\0';
    return 0;
}
