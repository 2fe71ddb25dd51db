// The displays kept in the browser: the current folder is Emscripten's
// IndexedDB file system, mounted and read back before the program starts
// (pre.js). A write counts once the browser has stored it.
#include "platform/web/web_backend.h"

#include <emscripten.h>

namespace {

// Stores the folder's changes in IndexedDB: 1 when that worked.
EM_ASYNC_JS(int, sv_web_persist, (), { return (await Module['starvello'].persist()) ? 1 : 0; });

}  // namespace

namespace sv::web {

namespace {

class StoredFiles final : public Files {
public:
    std::optional<std::string> read(const std::string& name) override { return disk_.read(name); }
    bool write(const std::string& name, std::string_view data) override {
        return disk_.write(name, data) && sv_web_persist() == 1;
    }
    std::vector<std::string> list(std::string_view pattern) override { return disk_.list(pattern); }

private:
    DiskFiles disk_{"."};
};

}  // namespace

std::unique_ptr<Files> makeStoredFiles() { return std::make_unique<StoredFiles>(); }

}  // namespace sv::web
