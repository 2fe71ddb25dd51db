#include "app/video_workers.h"

#include "app/worker_part.h"
#include "machine/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace sv {

namespace {

struct Worker {
    std::string part;    // its part (partArgument)
    std::string file;    // the part it writes
    std::string shown;   // its part's name as the worker names it
    std::string errors;  // its stderr
    pid_t pid = -1;
    int progress = -1;  // the pipe's reading end
    std::int64_t frames = 0;
    bool running = false;
    int status = 0;  // waitpid's, once it has ended
};

// This program again, never through a shell: stdin and stdout on
// /dev/null, stderr into a file, the progress pipe on WorkerProgressFd, the
// folder on WorkerFolderFd, the queue on WorkerQueueFd and the part in the
// environment.
bool spawn(Worker& w, const WorkerExport& job, int queue) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> args{job.program};
    args.insert(args.end(), job.args.begin(), job.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string variable = std::string(WorkerPartVariable) + "=";
    std::string setting = variable + w.part;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with(variable)) env.push_back(*e);
    env.push_back(setting.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, w.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, fds[1], WorkerProgressFd);
    posix_spawn_file_actions_adddup2(&actions, job.folder.lock, WorkerFolderFd);
    posix_spawn_file_actions_adddup2(&actions, queue, WorkerQueueFd);
    // /proc/self/exe: the very program running, even if its file has been
    // replaced since.
    const int code = posix_spawn(&w.pid, "/proc/self/exe", &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (code != 0) {
        close(fds[0]);
        errno = code;
        return false;
    }
    w.progress = fds[0];
    w.running = true;
    return true;
}

// Reads what a worker has reported; closes the pipe at its end.
void readProgress(Worker& w) {
    std::int64_t values[64];
    const ssize_t n = read(w.progress, values, sizeof values);
    if (n > 0) {
        if (n >= static_cast<ssize_t>(sizeof values[0])) w.frames = values[n / sizeof values[0] - 1];
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(w.progress);
        w.progress = -1;
    }
}

bool succeeded(int status) {
    // 3: the run gave up at --max-seconds, after the part was written.
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
}

// Why a worker failed, from the last line it wrote: a write error of its
// part reads as one of the video.
std::string failure(const Worker& w, const std::string& path) {
    std::ifstream in(w.errors);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    const std::string prefix = "starvello: cannot write the video " + w.shown + ": ";
    if (last.starts_with(prefix)) {
        std::string reason = last.substr(prefix.size());
        if (auto cut = reason.find("; the unfinished video"); cut != std::string::npos) reason.resize(cut);
        return "cannot write the video " + path + ": " + reason;
    }
    std::string what = WIFSIGNALED(w.status) ? "stopped by signal " + std::to_string(WTERMSIG(w.status))
                                             : "status " + std::to_string(WEXITSTATUS(w.status));
    if (last.starts_with("starvello: ")) what += ": " + last.substr(11);
    return "cannot write the video " + path + ": a worker failed (" + what + ")";
}

void stopAll(std::vector<Worker>& workers) {
    for (Worker& w : workers)
        if (w.running) kill(w.pid, SIGTERM);
    for (Worker& w : workers) {
        if (w.running) {
            while (waitpid(w.pid, &w.status, 0) < 0 && errno == EINTR) {
            }
            w.running = false;
        }
        if (w.progress >= 0) close(w.progress);
        w.progress = -1;
    }
}

// Copies the file `from` to the output `to` (a link planted there is
// replaced, a device written where it is): the poster, which a worker
// wrote into the folder, perhaps on another file system.
bool place(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    OutputFile out;
    if (!in || !out.open(to).empty()) return false;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        if (!out.write({buffer, static_cast<std::size_t>(in.gcount())})) return false;
    return in.eof() && out.finish().empty();
}

}  // namespace

PartsFolder makePartsFolder(const std::string& path) {
    for (int n = 0; n < 1000; ++n) {
        std::string dir = partsFolderName(path, getpid(), n);
        if (mkdir(dir.c_str(), 0700) == 0) {
            // Locked before any part is in it; one a clearing of debris
            // took first is gone: the next name.
            if (const int lock = lockFolder(dir); lock >= 0) {
                // Above the descriptors a worker is given (WorkerFolderFd).
                const int high = fcntl(lock, F_DUPFD_CLOEXEC, 10);
                close(lock);
                if (high >= 0) return {dir, high};
                rmdir(dir.c_str());
                break;
            }
            continue;
        }
        if (errno != EEXIST) throw VideoError("cannot write the video " + path + ": " + std::strerror(errno));
    }
    throw VideoError("cannot write the video " + path + ": no free name for its parts");
}

std::string exportInWorkers(const WorkerExport& job, ExportProgress& progress,
                            const volatile std::sig_atomic_t& interrupted, int* started) {
    std::string error;
    const std::string& dir = job.folder.path;
    struct RemoveFolder {
        std::string dir;
        int lock;
        ~RemoveFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
            close(lock);  // removed while still locked
        }
    } removeFolder{dir, job.folder.lock};

    // A worker for the sound (with the poster), first, then the pictures'.
    std::vector<Worker> workers;
    const std::string soundName = "sound.mp4", soundFile = dir + "/" + soundName;
    const std::int64_t from = job.join.from, to = job.join.from + job.join.frames;
    workers.push_back(
        {partArgument({soundName, true, 1, from, to}), soundFile, workerFile(soundName), soundFile + ".err"});
    for (int k = 0; k < job.plan.workers; ++k) {
        const PartArgument part{std::to_string(k) + ".mkv", false, job.plan.threads, from, to};
        const std::string file = dir + "/" + part.file;
        workers.push_back({partArgument(part), file, workerFile(part.file), file + ".err"});
    }

    // The queue: a pipe holding every stretch, each whole, so that each read
    // of one takes one; empty, it reads as its end.
    int queue[2];
    if (pipe2(queue, O_CLOEXEC) != 0)
        return "cannot write the video " + job.path + ": cannot start the workers: " + std::strerror(errno);
    std::vector<FrameStretch> stretches;
    for (int k = 0; k < job.plan.stretches(); ++k)
        stretches.push_back({job.plan.starts[static_cast<std::size_t>(k)], job.plan.end(k, job.join.frames)});
    // Written without waiting: a pipe smaller than the stretches (a user
    // over the pipe quota gets a page) fails the export, never hangs it.
    const auto bytes = static_cast<ssize_t>(stretches.size() * sizeof(FrameStretch));
    const bool filled = fcntl(queue[1], F_SETFL, O_NONBLOCK) == 0 &&
                        write(queue[1], stretches.data(), static_cast<std::size_t>(bytes)) == bytes;
    close(queue[1]);
    // Above the descriptors a worker is given, as the folder's.
    const int reading = fcntl(queue[0], F_DUPFD_CLOEXEC, 10);
    close(queue[0]);
    struct CloseQueue {
        int fd;
        ~CloseQueue() {
            if (fd >= 0) close(fd);
        }
    } closeQueue{reading};
    if (!filled || reading < 0)
        return "cannot write the video " + job.path + ": cannot start the workers: " + std::strerror(errno);

    for (std::size_t k = 0; k < workers.size(); ++k) {
        if (!spawn(workers[k], job, reading)) {
            const int why = errno;
            error = "cannot write the video " + job.path + ": cannot start a worker: " + std::strerror(why);
            if (why == EAGAIN && started) *started = std::max(0, static_cast<int>(k) - 1);  // the sound's first
            stopAll(workers);
            return error;
        }
    }
    for (;;) {
        std::vector<pollfd> fds;
        for (const Worker& w : workers)
            if (w.progress >= 0) fds.push_back({w.progress, POLLIN, 0});
        if (!fds.empty()) poll(fds.data(), fds.size(), 100);
        for (Worker& w : workers)
            for (const pollfd& p : fds)
                if (p.fd == w.progress && p.revents) readProgress(w);
        std::int64_t done = 0;
        bool running = false;
        for (Worker& w : workers) {
            done += w.frames;
            if (w.running && waitpid(w.pid, &w.status, WNOHANG) == w.pid) w.running = false;
            if (!w.running && !succeeded(w.status) && error.empty()) error = failure(w, job.path);
            running = running || w.running;
        }
        if (interrupted) error = "interrupted";
        if (!error.empty()) {
            stopAll(workers);
            return error;
        }
        progress.update(static_cast<double>(done) / RunRecorder::FramesPerSecond, done);
        if (!running && fds.empty()) break;
        if (fds.empty()) usleep(10000);  // pipes closed: the last workers are ending
    }

    // A worker that found the queue empty holds no pictures: its part has
    // none to read (the join still finds every frame held once, or fails).
    std::vector<std::string> held;
    for (std::size_t k = 1; k < workers.size(); ++k)
        if (workers[k].frames > 0) held.push_back(workers[k].file);
    JoinSettings join = job.join;
    join.name = job.path;
    join.output = dir + "/joined" + (join.format == VideoFormat::Mp4 ? ".mp4" : ".webm");
    try {
        joinParts(join, held, soundFile);
    } catch (const VideoError& e) {
        return e.what();
    }
    if (interrupted) return "interrupted";
    if (!job.poster.empty() && !place(soundFile + ".png", job.poster)) return "cannot write the poster " + job.poster;
    if (std::rename(join.output.c_str(), job.path.c_str()) != 0)
        return "cannot write the video " + job.path + ": " + std::strerror(errno);
    return {};
}

void reportWorkerProgress(std::int64_t frames) {
    static const bool isWorker = [] {
        struct stat st {};
        return fstat(WorkerProgressFd, &st) == 0 && S_ISFIFO(st.st_mode);
    }();
    if (!isWorker) return;
    // Whole values: a pipe takes a write of up to PIPE_BUF bytes at once.
    if (write(WorkerProgressFd, &frames, sizeof frames) < 0 && errno == EPIPE) {
        // The export that started this worker is gone: so is its part.
        throw VideoError("the export stopped");
    }
}

std::optional<FrameStretch> takeQueuedStretch() {
    FrameStretch s;
    ssize_t n;
    while ((n = read(WorkerQueueFd, &s, sizeof s)) < 0 && errno == EINTR) {
    }
    if (n == 0) return std::nullopt;
    // Each stretch was written whole, and a read of a pipe takes whole what it holds.
    if (n != static_cast<ssize_t>(sizeof s) || s.first < 0 || s.first >= s.end)
        throw VideoError("the export's queue holds no stretch");
    return s;
}

}  // namespace sv
