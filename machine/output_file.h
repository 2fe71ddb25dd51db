// The run's outputs (shots, notes, trace, sound, poster, video): each is
// written to an exclusive temporary file beside its name and renamed over
// the name when whole. Whatever stands at the name, a link planted there
// included, is then replaced, never written through. A device or a pipe
// (/dev/null, /dev/stdout, a FIFO) cannot be renamed over: it is written
// where it is, when it is there itself or through a link of this user or of
// root; a link of anyone else is replaced like a file. A name of an open
// descriptor (/dev/stdout, /dev/fd/N) is written where it leads, even to a
// regular file. In a folder that takes no new files, a file of the user's own
// (not a link, its data's only name) is overwritten where it is.
#pragma once

#include <streambuf>
#include <string>
#include <string_view>

namespace sv {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // an unfinished temporary is removed

    enum class Devices { InPlace, Replace };
    // Opens the output `path`. Returns an empty string, or why it cannot be
    // written (strerror's text). With Devices::Replace a device or pipe at
    // the name is replaced too (a video, which must be a seekable file).
    std::string open(const std::string& path, Devices devices = Devices::InPlace);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The file being written: the temporary, or the device itself. For
    // writers that open it again by name; they write nothing elsewhere.
    const std::string& writing() const { return temporary_.empty() ? path_ : temporary_; }
    bool inPlace() const { return temporary_.empty(); }

    // Buffered; false once a write has failed (error() says why).
    bool write(std::string_view data);
    bool flush();
    // Writes what is buffered and puts the file at its name. Returns an
    // empty string, or why not (the temporary is then removed).
    std::string finish();
    // Gives up: the temporary is removed, the name left as it was.
    void discard();
    std::string error() const;

private:
    bool overwriteOwnFile(const std::string& path);

    std::string path_, temporary_;
    int fd_ = -1;
    int errno_ = 0;
    std::string buffer_;
};

// An ostream's buffer writing to an OutputFile (the trace).
class OutputFileBuffer : public std::streambuf {
public:
    explicit OutputFileBuffer(OutputFile& file) : file_(file) {}

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override { return file_.flush() ? 0 : -1; }

private:
    OutputFile& file_;
};

// The name of a folder of parts beside `path` for the writer `pid`, its
// `n`th try: "NAME.PID-N.part", the form clearDebrisOf knows.
std::string partsFolderName(const std::string& path, long pid, int n);

// Clears what writers of `path` that are gone left beside it: temporaries
// (NAME.XXXXXX.part) and folders of parts (NAME.PID-N.part) of this user
// that no live writer holds locked. A writer holds an flock on its
// temporary, or on its folder, for as long as it lives.
void clearDebrisOf(const std::string& path);

// Locks the folder `dir` as its writer's (open and flocked, kept until
// the descriptor is closed). Returns the descriptor, or -1 (errno).
int lockFolder(const std::string& dir);

}  // namespace sv
