// The file system as the program sees it: the current folder, behind a seam
// so tests can inject faults.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

// One file of a write: its name in the folder and its whole contents.
struct FileData {
    std::string name;
    std::string_view data;
};

class Files {
public:
    virtual ~Files();
    // The whole file, or nullopt when it cannot be read. Anything but a regular
    // file (a folder, a FIFO, a device), and a file of more than `limit` bytes,
    // is refused without reading it. A missing name falls back to one differing
    // only in letter case.
    virtual std::optional<std::string> read(const std::string& name, std::size_t limit) = 0;
    // Writes the whole file through a temporary name and a rename, so a
    // failure leaves any earlier file intact. False on failure.
    virtual bool write(const std::string& name, std::string_view data) = 0;
    // Writes several files all or none: when one fails, those written before
    // it are put back as they were. This one writes them in turn and puts the
    // earlier ones back on failure; DiskFiles keeps the promise even if the
    // program is killed part-way.
    virtual bool writeAll(std::span<const FileData> files);
    // Removes the file of exactly this name. True when it is gone (or was
    // never there).
    virtual bool remove(const std::string& name) = 0;
    // Names in the folder matching a "*.ext" pattern (extension in any case),
    // or nullopt when the folder cannot be listed (`missing`: it is gone).
    virtual std::optional<std::vector<std::string>> list(std::string_view pattern) = 0;
    // Finishes or undoes what writers that have gone left half-done, before
    // a display is read. DiskFiles has journals to settle; a write settles
    // them itself.
    virtual void settle();

    // Why the last read, write or remove that failed did, for the user: the
    // system's reason ("Permission denied") or the check's that refused the
    // file. `missing`: there was no such file to read. `file`: which file of
    // a write of several failed, when it was one of them.
    struct Failure {
        std::string reason;
        bool missing = false;
        std::string file;
    };
    const Failure& lastFailure() const { return failure_; }

protected:
    // Records why an operation failed; returns false, for `return fail(...)`.
    bool fail(std::string reason, bool missing = false, std::string file = {});
    // The same, with the system's words for an errno value.
    bool failWithErrno(int error);

private:
    Failure failure_;
};

// A real folder on disk (the current one by default). Names are used as
// typed, but always inside the folder: one that is empty, holds a path
// separator or a NUL, or is "." or "..", is refused like any name the file
// system cannot take. Reading settles nothing.
//
// A write first leaves a journal, ".starvello-PID-XXXXXXXX.pair", that names
// each file and the temporary file (".t0", ".t1", ...) and backup (".b0", ...)
// of the journal's own stem it uses; the writer holds an flock on the journal
// from the moment it exists to the moment it is gone, and one on the folder
// while it writes, so two writes in the folder take turns. The temporary
// files are made exclusively (never through a link planted there) and synced
// to disk before the renames, the folder after them. Only a name that stands
// for nothing, a regular file or a link to one is replaced: a folder, a FIFO
// or a device at a name makes the write fail with nothing moved.
//
// A program killed part-way leaves its journal unlocked. settle() and every
// write put the earlier files back (or finish the write, if its last rename
// was made) and clear the journal's files. Only a regular file of this user's
// is a journal, it names files of its folder by one-component names and
// nothing but its own temporary files and backups, and a display's file is
// removed or replaced only when it is the very file the writer put there (a
// hard link to the temporary file that stays until the write has ended
// proves it). Anything else is left as it is.
class DiskFiles : public Files {
public:
    explicit DiskFiles(std::string folder = ".");
    std::optional<std::string> read(const std::string& name, std::size_t limit) override;
    bool write(const std::string& name, std::string_view data) override;
    bool writeAll(std::span<const FileData> files) override;
    bool remove(const std::string& name) override;
    std::optional<std::vector<std::string>> list(std::string_view pattern) override;
    void settle() override;

protected:
    // Called after each rename of a write into place, with the name now
    // replaced: a seam for tests to fail or stop between the renames.
    virtual void renamed(const std::string& name);

private:
    bool writeInPlace(std::span<const FileData> files, Failure* why);

    std::string folder_;
};

}  // namespace sv
