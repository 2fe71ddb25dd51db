/*
 * Writes a worker's part of an export as one word, reads it back, and lets a worker process take
 * up the part it was given. workerPart gets the word from the environment, has parsePartArgument
 * check it, then checks the inherited descriptors before it turns the file name into a path
 * through the folder's descriptor. Parsing consumes the text from the left, so the file name comes
 * last and may itself hold colons.
 */
#include "app/worker_part.h"

#include "app/options.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace sv {

// Four threads over frames 0 to 300 into a.mp4 give "queue:4:0:300:a.mp4".
std::string partArgument(const PartArgument& a) {
    const std::string frames = std::to_string(a.from) + ":" + std::to_string(a.to) + ":";
    return a.sound ? "sound:" + frames + a.file : "queue:" + std::to_string(a.threads) + ":" + frames + a.file;
}

namespace {

// The number before the next ':' of `text`, which moves past it.
std::optional<std::int64_t> field(std::string_view& text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + colon, value);
    // The number must end exactly at the colon: "12x:", an empty field and a value too large for
    // 64 bits all fail.
    if (error != std::errc() || end != text.data() + colon || value < 0) return std::nullopt;
    text.remove_prefix(colon + 1);
    return value;
}

// Whether `file` is one name in the export's folder.
bool oneName(std::string_view file) {
    return !file.empty() && file != "." && file != ".." && file.find('/') == std::string_view::npos;
}

}  // namespace

std::optional<PartArgument> parsePartArgument(std::string_view text) {
    PartArgument a;
    a.sound = text.starts_with("sound:");
    if (!a.sound && !text.starts_with("queue:")) return std::nullopt;
    // Both prefixes are six characters long.
    text.remove_prefix(6);
    if (!a.sound) {
        auto threads = field(text);
        if (!threads || *threads < 1 || *threads > 1024) return std::nullopt;
        a.threads = static_cast<int>(*threads);
    }
    // Initialised left to right, so `from` takes the first number.
    auto from = field(text), to = field(text);
    if (!from || !to || *from >= *to) return std::nullopt;
    a.from = *from;
    a.to = *to;
    a.file = text;
    if (!oneName(a.file)) return std::nullopt;
    return a;
}

std::string workerFile(const std::string& name) {
    return "/proc/self/fd/" + std::to_string(WorkerFolderFd) + "/" + name;
}

namespace {

// Whether `fd` is a folder that a live export holds locked: another open
// of it cannot take the lock.
bool lockedFolder(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int again = open(self.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (again < 0) return false;
    // A flock belongs to the open file description, so this fresh open conflicts with a lock held
    // through `fd`, where a dup would share it.
    const bool taken = flock(again, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(again);
    return taken;
}

}  // namespace

std::optional<PartArgument> workerPart() {
    const char* text = std::getenv(WorkerPartVariable);
    if (!text) return std::nullopt;
    auto part = parsePartArgument(text);
    if (!part) fail(std::string(WorkerPartVariable) + ": not a part of a video");
    auto isPipe = [](int fd) {
        struct stat st {};
        return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    };
    if (!isPipe(WorkerProgressFd) || (!part->sound && !isPipe(WorkerQueueFd)) || !lockedFolder(WorkerFolderFd))
        fail(std::string(WorkerPartVariable) + " is for the workers an export starts, and this is none");
    // Processes started later must not inherit the part.
    unsetenv(WorkerPartVariable);
    part->file = workerFile(part->file);
    return part;
}

}  // namespace sv
