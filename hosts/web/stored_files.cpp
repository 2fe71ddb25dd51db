// The displays kept in the browser's storage (storage.js): each file is a
// record of its own, read and written as the program asks, so a save
// touches nothing but its own files. The program's code-page-437 names are
// stored as UTF-8 (cp437ToUtf8); a stored name with no code-page-437 form
// cannot be typed, and is not listed.
#include "hosts/web/web_backend.h"

#include "machine/cp437.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each request resolves to the count of results waiting in storage.out (0
// for a write), or -1 when the storage failed (the page has said why).
EM_ASYNC_JS(int, sv_web_list, (const char* extension),
            { return await Module['starvello'].storage.programList(UTF8ToString(extension)); });
EM_ASYNC_JS(int, sv_web_read, (const char* name),
            { return await Module['starvello'].storage.programRead(UTF8ToString(name)); });
// Writes `count` files (names, contents and sizes side by side) in one
// transaction: all or none.
EM_ASYNC_JS(int, sv_web_write_all, (const char* const* names, const char* const* data, const int* sizes, int count), {
    // Copied out before the wait: the program's memory may move meanwhile.
    var files = [];
    for (var i = 0; i < count; i++) {
        var at = HEAPU32[(data >> 2) + i];
        files.push(
            {name : UTF8ToString(HEAPU32[(names >> 2) + i]), data : HEAPU8.slice(at, at + HEAP32[(sizes >> 2) + i])});
    }
    return await Module['starvello'].storage.programWrite(files);
});
EM_ASYNC_JS(int, sv_web_remove, (const char* name),
            { return await Module['starvello'].storage.programRemove(UTF8ToString(name)); });

// Why the last request failed, in the page's words, as UTF-8 into `buffer`.
EM_JS(void, sv_web_failure, (char* buffer, int size),
      { stringToUTF8(Module['starvello'].storage.failure, buffer, size); });

EM_JS(int, sv_web_result_size, (int i), { return Module['starvello'].storage.out[i].length; });
EM_JS(void, sv_web_result_copy, (int i, char* dest), { HEAPU8.set(Module['starvello'].storage.out[i], dest); });

// What the page's Open takes: files up to these sizes, and names of these
// characters (UTF-8), the ones a name the program types can hold.
EM_JS(void, sv_web_set_limits, (int display, int skyline, const char* characters), {
    var storage = Module['starvello'].storage;
    storage.largest = {'.fir' : display, '.sky' : skyline};
    storage.nameCharacters = new Set(Array.from(UTF8ToString(characters)));
});

// Every character cp437NameFromUtf8 takes back.
std::string nameCharacters() {
    std::string all;
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c != 0x7F) all += static_cast<char>(c);
    return sv::cp437ToUtf8(all);
}

std::string result(int i) {
    std::string bytes(static_cast<std::size_t>(sv_web_result_size(i)), '\0');
    if (!bytes.empty()) sv_web_result_copy(i, bytes.data());
    return bytes;
}

bool hasExtension(std::string_view name, std::string_view extension) {
    if (name.size() <= extension.size()) return false;
    for (std::size_t k = 0; k < extension.size(); ++k) {
        const char c = name[name.size() - extension.size() + k];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != extension[k]) return false;
    }
    return true;
}

// The storage holds displays only (the sprite bank is looked for elsewhere),
// under names that stay names: not empty, no path separator, no NUL.
std::optional<std::string> storedName(const std::string& name) {
    if (!hasExtension(name, ".fir") && !hasExtension(name, ".sky")) return std::nullopt;
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return std::nullopt;
    return sv::cp437ToUtf8(name);
}

}  // namespace

namespace sv::web {

namespace {

class StoredFiles final : public Files {
public:
    StoredFiles(std::size_t largestDisplay, std::size_t largestSkyline, KeptFile kept)
        : largestDisplay_(largestDisplay), largestSkyline_(largestSkyline), kept_(std::move(kept)) {
        sv_web_set_limits(static_cast<int>(largestDisplay), static_cast<int>(largestSkyline), nameCharacters().c_str());
    }

    std::optional<std::string> read(const std::string& name, std::size_t limit) override {
        const auto stored = storedName(name);
        if (!stored) return refuse(NotStored);
        const int found = sv_web_read(stored->c_str());
        if (found == 0) return refuse("no such file", true);
        if (found != 1) return refuse(storageFailure());
        std::string data = result(0);
        if (data.size() > std::min(limit, hasExtension(name, ".fir") ? largestDisplay_ : largestSkyline_))
            return refuse("larger than a display's file can be");
        if (kept_) kept_(name, data);
        return data;
    }

    bool write(const std::string& name, std::string_view data) override {
        const FileData file{name, data};
        return writeAll(std::span(&file, 1));
    }

    // One transaction: the browser stores all the files or none of them.
    bool writeAll(std::span<const FileData> files) override {
        std::vector<std::string> stored;
        for (const FileData& file : files) {
            auto name = storedName(file.name);
            if (!name) return fail(NotStored, false, file.name);
            stored.push_back(std::move(*name));
        }
        std::vector<const char*> names, data;
        std::vector<int> sizes;
        for (std::size_t k = 0; k < files.size(); ++k) {
            names.push_back(stored[k].c_str());
            data.push_back(files[k].data.data());
            sizes.push_back(static_cast<int>(files[k].data.size()));
        }
        if (sv_web_write_all(names.data(), data.data(), sizes.data(), static_cast<int>(files.size())) != 0)
            return fail(storageFailure());
        if (kept_)
            for (const FileData& file : files) kept_(file.name, file.data);
        return true;
    }

    bool remove(const std::string& name) override {
        const auto stored = storedName(name);
        if (!stored) return fail(NotStored);
        return sv_web_remove(stored->c_str()) == 0 || fail(storageFailure());
    }

    std::optional<std::vector<std::string>> list(std::string_view pattern) override {
        std::vector<std::string> names;
        if (pattern.size() < 2 || pattern.substr(0, 2) != "*.") return names;
        const std::string extension(pattern.substr(1));
        const int count = sv_web_list(extension.c_str());
        for (int i = 0; i < count; ++i) {
            if (auto name = cp437NameFromUtf8(result(i))) names.push_back(std::move(*name));
        }
        return names;
    }

private:
    static constexpr const char* NotStored = "not a name a display's file can have";

    static std::string storageFailure() {
        char buffer[256];
        sv_web_failure(buffer, sizeof buffer);
        return buffer[0] ? buffer : "the browser's storage failed";
    }

    std::optional<std::string> refuse(std::string reason, bool missing = false) {
        fail(std::move(reason), missing);
        return std::nullopt;
    }

    std::size_t largestDisplay_;
    std::size_t largestSkyline_;
    KeptFile kept_;
};

}  // namespace

std::unique_ptr<Files> makeStoredFiles(std::size_t largestDisplay, std::size_t largestSkyline, KeptFile kept) {
    return std::make_unique<StoredFiles>(largestDisplay, largestSkyline, std::move(kept));
}

}  // namespace sv::web
