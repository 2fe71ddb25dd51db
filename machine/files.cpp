#include "machine/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <system_error>
#include <utility>

namespace sv {

namespace fs = std::filesystem;

Files::~Files() = default;

bool Files::fail(std::string reason, bool missing, std::string file) {
    failure_ = {std::move(reason), missing, std::move(file)};
    return false;
}

bool Files::failWithErrno(int error) {
    return fail(error ? std::generic_category().message(error) : "input/output error", error == ENOENT);
}

bool Files::writeAll(std::span<const FileData> files) {
    // The earlier files of exactly these names, to put back on failure.
    std::vector<std::optional<std::string>> earlier;
    for (const FileData& f : files) {
        const auto names = list("*" + fs::path(f.name).extension().string());
        earlier.push_back(std::find(names.begin(), names.end(), f.name) != names.end()
                              ? read(f.name, std::numeric_limits<std::size_t>::max())
                              : std::nullopt);
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (write(files[k].name, files[k].data)) continue;
        const Failure failure = lastFailure();
        const std::string file = files[k].name;
        while (k-- > 0) {
            if (earlier[k])
                write(files[k].name, *earlier[k]);
            else
                remove(files[k].name);
        }
        return fail(failure.reason, failure.missing, file);
    }
    return true;
}

DiskFiles::DiskFiles(std::string folder) : folder_(std::move(folder)) {}

void DiskFiles::renamed(const std::string&) {}

namespace {

// Temporary files are ".starvello-PID-XXXXXXXX" (a journal ends in ".pair"):
// short, so that any name the file system takes can be saved, and carrying the
// writer's process number, so that a later run knows a writer that has gone.
constexpr std::string_view TempPrefix = ".starvello-";
constexpr std::string_view JournalSuffix = ".pair";
constexpr std::string_view JournalHead = "starvello write 1\n";
constexpr std::size_t JournalLimit = 64 * 1024;

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A name that stays inside the folder (see DiskFiles). Mended: the original
// used the name as typed, so "../x" reached outside the folder.
bool usableName(const std::string& name) {
    return !name.empty() && name.find('\0') == std::string::npos && name.find('/') == std::string::npos &&
           name != "." && name != "..";
}

// What the helpers below found wrong, for the member functions to record.
using Failure = Files::Failure;

bool setFailure(Failure* why, std::string reason, bool missing = false) {
    if (why) *why = {std::move(reason), missing, {}};
    return false;
}

bool setErrno(Failure* why, int error = errno) {
    return setFailure(why, error ? std::generic_category().message(error) : "input/output error", error == ENOENT);
}

constexpr const char* BadName = "not a name a file can have here";

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

Fd openFolder(const std::string& folder, Failure* why) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) setErrno(why);
    return dir;
}

bool exists(int dir, const std::string& name) {
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The leaving signals wait while the files are put in place: a Ctrl+C or a
// kill arrives once the write has ended, whichever way it ends.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t leaving;
        sigemptyset(&leaving);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&leaving, sig);
        pthread_sigmask(SIG_BLOCK, &leaving, &before_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_{};
};

std::string tempName(std::string_view suffix = {}) {
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = std::string(TempPrefix) + std::to_string(::getpid()) + "-";
    for (int k = 0; k < 8; ++k) name += Letters[random() % (sizeof Letters - 1)];
    return name + std::string(suffix);
}

// A temporary file holding `data`, made exclusively (a file or link already
// at the name is never opened) and synced to disk. Its name, or nullopt.
std::optional<std::string> writeTemp(int dir, std::string_view data, Failure* why, std::string_view suffix = {}) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = tempName(suffix);
        Fd fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd) {
            if (errno == EEXIST) continue;
            setErrno(why);
            return std::nullopt;
        }
        while (!data.empty()) {
            ssize_t n = ::write(fd.get(), data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                setErrno(why, n < 0 ? errno : ENOSPC);
                ::unlinkat(dir, name.c_str(), 0);
                return std::nullopt;
            }
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        if (::fsync(fd.get()) != 0) {
            setErrno(why);
            ::unlinkat(dir, name.c_str(), 0);
            return std::nullopt;
        }
        return name;
    }
    setFailure(why, "no free temporary name");
    return std::nullopt;
}

// Reads an open regular file of at most `limit` bytes.
std::optional<std::string> readOpen(int fd, std::size_t limit, Failure* why) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        setErrno(why);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        setFailure(why, "not a regular file");
        return std::nullopt;
    }
    auto tooLarge = [&] {
        setFailure(why, "larger than " + std::to_string(limit) + " bytes");
        return std::nullopt;
    };
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return tooLarge();
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t have = 0;
    // One byte more than the size, to see a file that grew since.
    for (;;) {
        if (have == data.size()) {
            if (data.size() > limit) return tooLarge();
            data.resize(data.size() + 1);
        }
        ssize_t n = ::read(fd, data.data() + have, data.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            setErrno(why);
            return std::nullopt;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    data.resize(have);
    return data;
}

// One file of a write in progress: the temporary file that holds its new
// contents, and where its earlier file goes meanwhile ("" when it had none).
struct Entry {
    std::string name, temp, backup;
};

// Puts the earlier files back: each file already replaced gets its earlier
// contents again, or goes when it had none. What is on disk says how far the
// write got: the earlier file is moved aside just before the new one comes in.
void undo(int dir, const std::vector<Entry>& entries) {
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        if (!e->backup.empty()) {
            if (exists(dir, e->backup)) ::renameat(dir, e->backup.c_str(), dir, e->name.c_str());
        } else if (!exists(dir, e->temp)) {
            ::unlinkat(dir, e->name.c_str(), 0);
        }
    }
}

// After a write: the new files are in place when the last one is (the last
// rename is the one that decides), else the earlier ones are put back. Then
// the temporary files go, the journal last but for the temporary files, so a
// stop in the middle of this is settled again next time.
void settleWrite(int dir, const std::vector<Entry>& entries, const std::string& journal) {
    if (entries.empty()) return;
    const bool done = !exists(dir, entries.back().temp);
    if (!done) undo(dir, entries);
    for (const Entry& e : entries)
        if (!e.backup.empty()) ::unlinkat(dir, e.backup.c_str(), 0);
    if (!journal.empty()) ::unlinkat(dir, journal.c_str(), 0);
    for (const Entry& e : entries) ::unlinkat(dir, e.temp.c_str(), 0);
}

std::string journalText(const std::vector<Entry>& entries) {
    std::string text(JournalHead);
    for (const Entry& e : entries) {
        for (const std::string* field : {&e.name, &e.temp, &e.backup}) {
            text += *field;
            text += '\0';
        }
    }
    return text;
}

std::optional<std::vector<Entry>> parseJournal(std::string_view text) {
    if (text.substr(0, JournalHead.size()) != JournalHead) return std::nullopt;
    text.remove_prefix(JournalHead.size());
    std::vector<Entry> entries;
    while (!text.empty()) {
        Entry e;
        for (std::string* field : {&e.name, &e.temp, &e.backup}) {
            auto end = text.find('\0');
            if (end == std::string_view::npos) return std::nullopt;
            *field = std::string(text.substr(0, end));
            text.remove_prefix(end + 1);
        }
        if (!usableName(e.name) || e.temp.substr(0, TempPrefix.size()) != TempPrefix ||
            (!e.backup.empty() && e.backup.substr(0, TempPrefix.size()) != TempPrefix))
            return std::nullopt;
        entries.push_back(std::move(e));
    }
    return entries;
}

// The process number in a temporary file's name, or 0 when it is not one.
pid_t writerOf(std::string_view name) {
    if (name.substr(0, TempPrefix.size()) != TempPrefix) return 0;
    name.remove_prefix(TempPrefix.size());
    long pid = 0;
    std::size_t k = 0;
    for (; k < name.size() && k < 9 && std::isdigit(static_cast<unsigned char>(name[k])); ++k)
        pid = pid * 10 + (name[k] - '0');
    return k > 0 && k < name.size() && name[k] == '-' ? static_cast<pid_t>(pid) : 0;
}

bool writerGone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

// Settles what writers that have gone left in the folder: their journals
// first (putting earlier files back, or finishing), then their temporary
// files. A folder that cannot be listed or changed is left as it is.
void clearStale(int dir) {
    std::vector<std::string> journals, temps;
    if (DIR* listing = ::fdopendir(::dup(dir))) {
        while (const dirent* entry = ::readdir(listing)) {
            std::string_view name = entry->d_name;
            const pid_t pid = writerOf(name);
            if (pid <= 0 || !writerGone(pid)) continue;
            const bool journal =
                name.size() > JournalSuffix.size() && name.substr(name.size() - JournalSuffix.size()) == JournalSuffix;
            (journal ? journals : temps).emplace_back(name);
        }
        ::closedir(listing);
    }
    for (const std::string& journal : journals) {
        Fd fd(::openat(dir, journal.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        std::optional<std::string> text = fd ? readOpen(fd.get(), JournalLimit, nullptr) : std::nullopt;
        // A journal cut short was still being written: nothing was renamed.
        std::optional<std::vector<Entry>> entries = text ? parseJournal(*text) : std::nullopt;
        if (entries)
            settleWrite(dir, *entries, journal);
        else
            ::unlinkat(dir, journal.c_str(), 0);
    }
    for (const std::string& temp : temps) ::unlinkat(dir, temp.c_str(), 0);
}

}  // namespace

std::optional<std::string> DiskFiles::read(const std::string& name, std::size_t limit) {
    Failure why;
    auto refused = [&] {
        fail(why.reason, why.missing);
        return std::nullopt;
    };
    if (!usableName(name)) {
        setFailure(&why, BadName);
        return refused();
    }
    Fd dir = openFolder(folder_, &why);
    if (!dir) return refused();
    clearStale(dir.get());
    // Opened without waiting: a FIFO or a device put in the file's place is
    // refused, not waited on.
    constexpr int Flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Fd fd(::openat(dir.get(), name.c_str(), Flags));
    if (!fd && errno == ENOENT) {
        // An old file may differ only in letter case.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder_, ec)) {
            std::string leaf = entry.path().filename().string();
            if (sameIgnoringCase(leaf, name) && entry.is_regular_file(ec)) {
                fd = Fd(::openat(dir.get(), leaf.c_str(), Flags));
                break;
            }
        }
        if (!fd) errno = ENOENT;
    }
    if (!fd) {
        setErrno(&why);
        return refused();
    }
    auto data = readOpen(fd.get(), limit, &why);
    if (!data) return refused();
    return data;
}

bool DiskFiles::write(const std::string& name, std::string_view data) {
    const FileData file{name, data};
    return writeAll(std::span(&file, 1));
}

bool DiskFiles::writeAll(std::span<const FileData> files) {
    Failure failure;
    if (writeInPlace(files, &failure)) return true;
    return fail(failure.reason, failure.missing, failure.file);
}

bool DiskFiles::writeInPlace(std::span<const FileData> files, Failure* why) {
    for (const FileData& f : files) {
        if (!usableName(f.name)) {
            setFailure(why, BadName);
            why->file = f.name;
            return false;
        }
        if (std::count_if(files.begin(), files.end(), [&f](const FileData& g) { return g.name == f.name; }) > 1)
            return setFailure(why, "the same name twice");
    }
    if (files.empty()) return true;
    Fd dir = openFolder(folder_, why);
    if (!dir) return false;
    clearStale(dir.get());
    SignalsHeld held;

    std::vector<Entry> entries;
    std::string journal;
    // However the write ends (a failure, an exception from the seam), what is
    // not in place is put back and the temporary files go.
    struct Settle {
        int dir;
        std::vector<Entry>& entries;
        std::string& journal;
        ~Settle() { settleWrite(dir, entries, journal); }
    } settle{dir.get(), entries, journal};

    for (const FileData& f : files) {
        auto temp = writeTemp(dir.get(), f.data, why);
        if (!temp) {
            // Not one rename has been made: the last temporary file is not
            // there to say so, so take them away here.
            for (const Entry& e : entries) ::unlinkat(dir.get(), e.temp.c_str(), 0);
            entries.clear();
            why->file = f.name;
            return false;
        }
        entries.push_back({f.name, *temp, ""});
    }
    if (entries.size() > 1) {
        for (std::size_t k = 0; k + 1 < entries.size(); ++k)
            if (exists(dir.get(), entries[k].name)) entries[k].backup = tempName();
        auto written = writeTemp(dir.get(), journalText(entries), why, JournalSuffix);
        if (!written || ::fsync(dir.get()) != 0) {
            if (written) {
                setErrno(why);
                ::unlinkat(dir.get(), written->c_str(), 0);
            }
            for (Entry& e : entries) e.backup.clear();
            return false;
        }
        journal = *written;
    }
    for (const Entry& e : entries) {
        if ((!e.backup.empty() && ::renameat(dir.get(), e.name.c_str(), dir.get(), e.backup.c_str()) != 0) ||
            ::renameat(dir.get(), e.temp.c_str(), dir.get(), e.name.c_str()) != 0) {
            setErrno(why);
            why->file = e.name;
            return false;
        }
        renamed(e.name);
    }
    if (::fsync(dir.get()) != 0) return setErrno(why);
    return true;
}

bool DiskFiles::remove(const std::string& name) {
    if (!usableName(name)) return fail(BadName);
    std::error_code ec;
    fs::remove(fs::path(folder_) / name, ec);
    return ec ? fail(ec.message()) : true;
}

std::vector<std::string> DiskFiles::list(std::string_view pattern) {
    std::vector<std::string> names;
    std::string ext;
    if (pattern.size() > 1 && pattern.substr(0, 2) == "*.") ext = std::string(pattern.substr(1));
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        std::string leaf = entry.path().filename().string();
        if (!entry.is_regular_file(ec)) continue;
        if (ext.empty() || (leaf.size() > ext.size() && sameIgnoringCase(leaf.substr(leaf.size() - ext.size()), ext)))
            names.push_back(leaf);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace sv
