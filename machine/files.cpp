#include "machine/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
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
        earlier.push_back(names && std::find(names->begin(), names->end(), f.name) != names->end()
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

void Files::settle() {}

namespace {

// A write's files are ".starvello-PID-XXXXXXXX" (its stem) and a suffix: the
// journal ".pair", the new contents ".t0", ".t1", ..., the earlier files
// moved aside ".b0", ... Short, so that any name the file system takes can be
// saved.
constexpr std::string_view TempPrefix = ".starvello-";
constexpr std::string_view JournalSuffix = ".pair";
constexpr std::string_view JournalHead = "starvello write 1\n";
constexpr std::size_t JournalLimit = 64 * 1024;
constexpr std::size_t StemLetters = 8;
// How long a write waits for another one in the folder to end.
constexpr int TurnWaitMs = 10000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ".starvello-", 1 to 10 digits, "-" and 8 letters or digits.
bool isStem(std::string_view s) {
    if (s.substr(0, TempPrefix.size()) != TempPrefix) return false;
    s.remove_prefix(TempPrefix.size());
    std::size_t digits = 0;
    while (digits < s.size() && isDigit(s[digits])) ++digits;
    if (digits == 0 || digits > 10 || digits >= s.size() || s[digits] != '-') return false;
    s.remove_prefix(digits + 1);
    return s.size() == StemLetters && std::all_of(s.begin(), s.end(), isLetter);
}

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

constexpr const char* FolderGone = "the folder is gone";

// The folder, or a closed Fd when it cannot be opened or has been deleted (a
// current folder removed while the program runs still opens, with no links).
Fd openFolder(const std::string& folder, Failure* why) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!dir) {
        setErrno(why);
    } else if (::fstat(dir.get(), &st) != 0 || st.st_nlink == 0) {
        setFailure(why, FolderGone);
        return Fd();
    }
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

std::string newStem() {
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string stem = std::string(TempPrefix) + std::to_string(::getpid()) + "-";
    for (std::size_t k = 0; k < StemLetters; ++k) stem += Letters[random() % (sizeof Letters - 1)];
    return stem;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A regular file of this user's, itself and not through a link: the only
// kind of file a journal's settling acts on. A backup may also be a link of
// this user's (a link at a display's name is moved aside like a file); the
// link itself is moved or removed, never what it points at.
bool ownFile(int dir, const std::string& name, struct stat* found = nullptr, bool orLink = false) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid() ||
        !(S_ISREG(st.st_mode) || (orLink && S_ISLNK(st.st_mode))))
        return false;
    if (found) *found = st;
    return true;
}

void removeOwn(int dir, const std::string& name, bool orLink = false) {
    if (ownFile(dir, name, nullptr, orLink)) ::unlinkat(dir, name.c_str(), 0);
}

bool writeWhole(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Renames `from` to `to` only while nothing is at `to`.
bool renameNoReplace(int dir, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    if (exists(dir, to)) return false;
    return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0;
}

// Whether a write may replace what stands at a name: nothing, a regular
// file, or a link to one or to nothing (the link is replaced, what it points
// at is never touched). A folder, a FIFO or a device, or a link to one, is
// refused.
bool replaceable(int dir, const std::string& name, Failure* why) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT || setErrno(why);
    if (S_ISLNK(st.st_mode) && ::fstatat(dir, name.c_str(), &st, 0) != 0) return true;
    if (S_ISREG(st.st_mode)) return true;
    return setFailure(
        why, S_ISDIR(st.st_mode) ? "a folder is in its place" : "something that is not a file is in its place");
}

// One file of a write: its name, the temporary file that holds its new
// contents, and where its earlier file goes meanwhile ("" when it has none).
// The writer also knows which file it made (device and inode); a settler
// does not.
struct Entry {
    std::string name, temp, backup;
    dev_t dev = 0;
    ino_t ino = 0;
};

// The temporary file of `e`, made exclusively (a file or link already at the
// name is never opened) and synced to disk.
bool writeTemp(int dir, Entry& e, std::string_view data, Failure* why) {
    Fd fd(::openat(dir, e.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) return setErrno(why);
    struct stat st {};
    if (!writeWhole(fd.get(), data) || ::fsync(fd.get()) != 0 || ::fstat(fd.get(), &st) != 0) {
        setErrno(why);
        ::unlinkat(dir, e.temp.c_str(), 0);
        return false;
    }
    e.dev = st.st_dev;
    e.ino = st.st_ino;
    return true;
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

// Whether the file at e.name is the one the write put there: the same file
// as its temporary one (every name but the last is linked in, so both stay
// until the write has ended), or the file the writer knows it made.
bool placedByWriter(int dir, const Entry& e) {
    struct stat at {};
    struct stat temp {};
    if (!ownFile(dir, e.name, &at)) return false;
    if (ownFile(dir, e.temp, &temp) && sameFile(at, temp)) return true;
    return e.ino != 0 && at.st_dev == e.dev && at.st_ino == e.ino;
}

// Puts the earlier files back, the last first: an earlier file comes back
// over the file the write put in its place, or where nothing is; a file the
// write made for a name that had none goes. A name holding anything else is
// never touched. False when an earlier file could not come back: then it
// stays where it is, for a later settle.
bool undo(int dir, const std::vector<Entry>& entries) {
    bool whole = true;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        const bool placed = placedByWriter(dir, *e);
        if (!e->backup.empty() && ownFile(dir, e->backup, nullptr, true)) {
            const bool back = placed ? ::renameat(dir, e->backup.c_str(), dir, e->name.c_str()) == 0
                                     : renameNoReplace(dir, e->backup, e->name);
            whole = whole && back;
        } else if (placed) {
            ::unlinkat(dir, e->name.c_str(), 0);
        }
    }
    return whole;
}

// Ends a write: its new files stay when the last is in place (`done`: the
// last rename is the one that decides), else the earlier ones come back.
// Then the journal's own files go, the journal last, so a stop in the middle
// of this is settled again next time. When an earlier file cannot come back
// everything stays as it is.
void finish(int dir, const std::vector<Entry>& entries, const std::string& journal, bool done) {
    if (!done && !undo(dir, entries)) return;
    for (const Entry& e : entries) {
        if (!e.backup.empty()) removeOwn(dir, e.backup, true);
        removeOwn(dir, e.temp);
    }
    removeOwn(dir, journal);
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

// What a journal's text says: the entries of a write, a journal cut short
// (its writer stopped while writing it, before it made any other file), or
// something this program did not write, left alone. Every name must be one
// of the folder's own (one component, not a name of the program's temporary
// files), every temporary file and backup the journal's own, in order.
struct JournalRead {
    enum class Kind { Write, CutShort, Foreign } kind;
    std::vector<Entry> entries;
};

JournalRead readJournal(std::string_view text, std::string_view stem) {
    using Kind = JournalRead::Kind;
    if (text.size() < JournalHead.size())
        return {JournalHead.substr(0, text.size()) == text ? Kind::CutShort : Kind::Foreign, {}};
    if (text.substr(0, JournalHead.size()) != JournalHead) return {Kind::Foreign, {}};
    text.remove_prefix(JournalHead.size());
    std::vector<std::string> fields;
    while (!text.empty()) {
        const auto end = text.find('\0');
        if (end == std::string_view::npos) return {Kind::CutShort, {}};
        fields.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (fields.size() % 3 != 0) return {Kind::CutShort, {}};
    std::vector<Entry> entries;
    for (std::size_t k = 0; k < fields.size(); k += 3) {
        const std::string n = std::to_string(k / 3);
        Entry e{fields[k], fields[k + 1], fields[k + 2]};
        const bool named =
            usableName(e.name) && e.name.substr(0, TempPrefix.size()) != TempPrefix &&
            std::none_of(entries.begin(), entries.end(), [&](const Entry& f) { return f.name == e.name; });
        if (!named || e.temp != std::string(stem) + ".t" + n ||
            (!e.backup.empty() && e.backup != std::string(stem) + ".b" + n))
            return {Kind::Foreign, {}};
        entries.push_back(std::move(e));
    }
    return {Kind::Write, std::move(entries)};
}

// Settles one journal if its writer has gone. The writer holds the journal's
// lock from before it writes a byte of it to after it has removed it, so a
// lock taken here means no writer is left; a lock that cannot be taken (or a
// file system without locks) leaves the journal as it is.
void settleJournal(int dir, const std::string& journal) {
    struct stat named {};
    struct stat opened {};
    struct stat now {};
    if (!ownFile(dir, journal, &named)) return;
    constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Fd fd(::openat(dir, journal.c_str(), O_RDWR | Flags));
    if (!fd) fd = Fd(::openat(dir, journal.c_str(), O_RDONLY | Flags));
    if (!fd || ::fstat(fd.get(), &opened) != 0 || !sameFile(named, opened)) return;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    // Its writer may have ended, and removed it, meanwhile.
    if (!ownFile(dir, journal, &now) || !sameFile(now, opened)) return;
    const auto text = readOpen(fd.get(), JournalLimit, nullptr);
    if (!text) return;
    const auto read = readJournal(*text, std::string_view(journal).substr(0, journal.size() - JournalSuffix.size()));
    switch (read.kind) {
    case JournalRead::Kind::Foreign: return;
    case JournalRead::Kind::CutShort: removeOwn(dir, journal); return;
    case JournalRead::Kind::Write:
        finish(dir, read.entries, journal, read.entries.empty() || !exists(dir, read.entries.back().temp));
        return;
    }
}

// Settles the journals of writers that have gone. A folder that cannot be
// listed or changed is left as it is.
void settleGone(int dir) {
    std::vector<std::string> journals;
    if (DIR* listing = ::fdopendir(::dup(dir))) {
        while (const dirent* entry = ::readdir(listing)) {
            std::string_view name = entry->d_name;
            if (name.size() > JournalSuffix.size() &&
                name.substr(name.size() - JournalSuffix.size()) == JournalSuffix &&
                isStem(name.substr(0, name.size() - JournalSuffix.size())))
                journals.emplace_back(name);
        }
        ::closedir(listing);
    }
    for (const std::string& journal : journals) settleJournal(dir, journal);
}

// The folder's lock, which a write holds throughout so that two writes in
// the folder (two saves of one name among them) take turns. A write waits
// for it; a settle before a load takes it only when it is free. Where the
// file system has no locks, each goes on without.
class FolderTurn {
public:
    FolderTurn(int dir, bool wait) {
        for (int waited = 0;; waited += 10) {
            if (::flock(dir, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) return;
            if (!wait || waited >= TurnWaitMs) {
                taken_ = false;
                return;
            }
            ::usleep(10000);
        }
    }
    explicit operator bool() const { return taken_; }

private:
    bool taken_ = true;
};

// A new journal, locked before a byte of it is written; a settler that took
// its lock first finds it empty and removes it, and a new one is made.
std::optional<std::pair<Fd, std::string>> startJournal(int dir, Failure* why) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string stem = newStem();
        Fd fd(::openat(dir, (stem + std::string(JournalSuffix)).c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno == EEXIST) continue;
            setErrno(why);
            return std::nullopt;
        }
        while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) == 0 && st.st_nlink == 0) continue;
        return std::pair{std::move(fd), std::move(stem)};
    }
    setFailure(why, "no free temporary name");
    return std::nullopt;
}

// Puts the new file of a name that is not the last in place: linked, so the
// temporary file stays as the proof of whose file it is until the write has
// ended; renamed on a file system without links.
bool placeLinked(int dir, const Entry& e) {
    if (::linkat(dir, e.temp.c_str(), dir, e.name.c_str(), 0) == 0) return true;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return false;
    return renameNoReplace(dir, e.temp, e.name);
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
    const FolderTurn turn(dir.get(), true);
    if (!turn) return setFailure(why, "another program has been writing in this folder for too long");
    settleGone(dir.get());
    for (const FileData& f : files) {
        if (!replaceable(dir.get(), f.name, why)) {
            why->file = f.name;
            return false;
        }
    }
    SignalsHeld held;
    auto journal = startJournal(dir.get(), why);
    if (!journal) return false;
    const auto& [journalFd, stem] = *journal;

    std::vector<Entry> entries;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::string n = std::to_string(k);
        const bool earlier = k + 1 < files.size() && exists(dir.get(), files[k].name);
        entries.push_back({files[k].name, stem + ".t" + n, earlier ? stem + ".b" + n : "", 0, 0});
    }
    // However the write ends (a failure, an exception from the seam), what is
    // not in place is put back and the journal's files go; the journal's
    // lock goes last, with it.
    bool done = false;
    struct Settle {
        int dir;
        const std::vector<Entry>& entries;
        std::string journal;
        const bool& done;
        ~Settle() { finish(dir, entries, journal, done); }
    } settle{dir.get(), entries, stem + std::string(JournalSuffix), done};

    if (!writeWhole(journalFd.get(), journalText(entries)) || ::fsync(journalFd.get()) != 0 || ::fsync(dir.get()) != 0)
        return setErrno(why);
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (!writeTemp(dir.get(), entries[k], files[k].data, why)) {
            why->file = files[k].name;
            return false;
        }
    }
    for (const Entry& e : entries) {
        const bool last = &e == &entries.back();
        if ((!e.backup.empty() && ::renameat(dir.get(), e.name.c_str(), dir.get(), e.backup.c_str()) != 0) ||
            !(last ? ::renameat(dir.get(), e.temp.c_str(), dir.get(), e.name.c_str()) == 0
                   : placeLinked(dir.get(), e))) {
            setErrno(why);
            why->file = e.name;
            return false;
        }
        done = last;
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

std::optional<std::vector<std::string>> DiskFiles::list(std::string_view pattern) {
    // `missing` here: the folder is gone.
    Failure why;
    Fd dir = openFolder(folder_, &why);
    DIR* listing = dir ? ::fdopendir(::dup(dir.get())) : nullptr;
    if (!listing) {
        if (dir) setErrno(&why);
        fail(why.reason, why.missing || why.reason == FolderGone);
        return std::nullopt;
    }
    struct stat st {};
    std::string ext;
    if (pattern.size() > 1 && pattern.substr(0, 2) == "*.") ext = std::string(pattern.substr(1));
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string leaf = entry->d_name;
        // Regular files, or links to them.
        if ((ext.empty() ||
             (leaf.size() > ext.size() && sameIgnoringCase(leaf.substr(leaf.size() - ext.size()), ext))) &&
            ::fstatat(dir.get(), leaf.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
            names.push_back(leaf);
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0) {
        if (error == ENOENT)
            fail(FolderGone, true);
        else
            failWithErrno(error);
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

void DiskFiles::settle() {
    Fd dir = openFolder(folder_, nullptr);
    if (!dir) return;
    // A write going on settles the folder itself.
    const FolderTurn turn(dir.get(), false);
    if (turn) settleGone(dir.get());
}

}  // namespace sv
