#include "machine/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace sv {

namespace {

constexpr std::size_t BufferSize = 1 << 16;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the file open at `fd` is still the one at `name`.
bool stillNamed(int fd, const char* name) {
    struct stat opened {
    }, named{};
    return fstat(fd, &opened) == 0 && lstat(name, &named) == 0 && sameFile(opened, named);
}

// A device or pipe this user may write where it is: the entry at the name
// (or the link there) is this user's or root's, and what it leads to is
// neither a regular file nor a folder.
bool writableInPlace(const std::string& path) {
    struct stat entry {
    }, target{};
    if (lstat(path.c_str(), &entry) != 0) return false;
    if (entry.st_uid != geteuid() && entry.st_uid != 0) return false;
    return stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
}

// A name of a descriptor the program has open (its standard output, say):
// written where it leads, a regular file included, as it was opened.
bool namesADescriptor(std::string_view path) {
    for (std::string_view folder : {"/dev/fd/", "/proc/self/fd/"})
        if (path.starts_with(folder) && path.size() > folder.size() &&
            path.find_first_not_of("0123456789", folder.size()) == std::string_view::npos)
            return true;
    return path == "/dev/stdout" || path == "/dev/stderr";
}

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        discard();
        path_ = std::move(other.path_);
        temporary_ = std::exchange(other.temporary_, {});
        fd_ = std::exchange(other.fd_, -1);
        errno_ = other.errno_;
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

OutputFile::~OutputFile() { discard(); }

std::string OutputFile::open(const std::string& path, Devices devices) {
    discard();
    path_ = path;
    errno_ = 0;
    if (devices == Devices::InPlace && namesADescriptor(path)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        return fd_ < 0 ? std::strerror(errno) : std::string();
    }
    if (devices == Devices::InPlace && writableInPlace(path)) {
        // No O_CREAT, no O_TRUNC: a name swapped for a regular file since
        // is left as it was, and replaced instead.
        fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return std::strerror(errno);
        struct stat st {};
        if (fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return {};
        close(std::exchange(fd_, -1));
    }
    // Beside the file, so the last step is a rename within its folder.
    const std::string pattern = path + ".XXXXXX.part";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkostemps(name.data(), 5, O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EPERM) && devices == Devices::InPlace && overwriteOwnFile(path))
            return {};
        if (fd < 0) return std::strerror(errno);
        // Locked for as long as it is written (clearDebrisOf leaves it
        // alone); one that a clearing took first is its to remove.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, name.data())) {
            // mkstemps makes the file private; an output is an ordinary file.
            fchmod(fd, 0666 & ~currentUmask());
            fd_ = fd;
            temporary_ = name.data();
            return {};
        }
        close(fd);
    }
    return "no free name for its temporary file";
}

// A folder that takes no new files may still hold a file of this user's to
// overwrite: written where it is, when it is that, not a link and the only
// name of its data.
bool OutputFile::overwriteOwnFile(const std::string& path) {
    const int errorBefore = errno;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
        ftruncate(fd, 0) == 0) {
        fd_ = fd;
        return true;
    }
    if (fd >= 0) close(fd);
    errno = errorBefore;
    return false;
}

bool OutputFile::write(std::string_view data) {
    if (errno_) return false;
    buffer_.append(data);
    return buffer_.size() < BufferSize || flush();
}

bool OutputFile::flush() {
    if (errno_) return false;
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errno_ = n < 0 ? errno : EIO;
            buffer_.clear();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

std::string OutputFile::finish() {
    if (fd_ < 0) return std::strerror(EBADF);
    if (!flush()) {
        const std::string why = error();
        discard();
        return why;
    }
    // Renamed while still locked: no clearing can take it in between.
    if (!temporary_.empty() && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        discard();
        return why;
    }
    temporary_.clear();
    if (close(std::exchange(fd_, -1)) != 0) return std::strerror(errno);
    return {};
}

void OutputFile::discard() {
    if (fd_ < 0) return;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    close(std::exchange(fd_, -1));
    temporary_.clear();
    buffer_.clear();
}

std::string OutputFile::error() const { return std::strerror(errno_ ? errno_ : EIO); }

OutputFileBuffer::int_type OutputFileBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return file_.write({&ch, 1}) ? c : traits_type::eof();
}

std::streamsize OutputFileBuffer::xsputn(const char* data, std::streamsize count) {
    return file_.write({data, static_cast<std::size_t>(count)}) ? count : 0;
}

namespace {

// "NAME.XXXXXX.part" (a temporary) or "NAME.PID-N.part" (a folder of parts).
bool isDebrisName(std::string_view entry, std::string_view base) {
    constexpr std::string_view Suffix = ".part";
    if (entry.size() <= base.size() + 1 + Suffix.size() || !entry.starts_with(base) || entry[base.size()] != '.' ||
        !entry.ends_with(Suffix))
        return false;
    const std::string_view middle = entry.substr(base.size() + 1, entry.size() - base.size() - 1 - Suffix.size());
    const auto dash = middle.find('-');
    if (dash == std::string_view::npos) {
        if (middle.size() != 6) return false;
        for (char c : middle)
            if (!std::isalnum(static_cast<unsigned char>(c))) return false;
        return true;
    }
    if (dash == 0 || dash + 1 == middle.size()) return false;
    for (std::size_t i = 0; i < middle.size(); ++i)
        if (i != dash && !std::isdigit(static_cast<unsigned char>(middle[i]))) return false;
    return true;
}

// The names in the folder open at `dir`.
std::vector<std::string> entries(int dir) {
    std::vector<std::string> names;
    const int copy = dup(dir);
    DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
    if (!d) {
        if (copy >= 0) close(copy);
        return names;
    }
    rewinddir(d);
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(d);
    return names;
}

// Removes `name` from the folder open at `dir` if it is this user's file or
// folder of files and no live writer holds it.
void clearIfGone(int dir, const std::string& name) {
    struct stat st {};
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != geteuid()) return;
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder && !S_ISREG(st.st_mode)) return;
    const int fd =
        openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return;
    struct stat opened {
    }, now{};
    if (fstat(fd, &opened) == 0 && sameFile(opened, st) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, st)) {
        if (folder) {
            // Its files only: anything else in it keeps the folder.
            for (const std::string& inner : entries(fd)) {
                struct stat in {};
                if (fstatat(fd, inner.c_str(), &in, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(in.st_mode))
                    unlinkat(fd, inner.c_str(), 0);
            }
            unlinkat(dir, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dir, name.c_str(), 0);
        }
    }
    close(fd);
}

}  // namespace

std::string partsFolderName(const std::string& path, long pid, int n) {
    return path + "." + std::to_string(pid) + "-" + std::to_string(n) + ".part";
}

void clearDebrisOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (base.empty()) return;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    for (const std::string& name : entries(dir))
        if (isDebrisName(name, base)) clearIfGone(dir, name);
    close(dir);
}

int lockFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, dir.c_str())) return fd;
    close(fd);
    errno = EEXIST;
    return -1;
}

}  // namespace sv
