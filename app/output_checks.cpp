/*
 * Gathers the paths a headless run will read or write into one list, each labelled with the option
 * or shot it comes from, then compares them pair by pair. Each path is first reduced to an
 * identity that does not depend on its spelling, so "a.png" and "./a.png" meet as one file. The
 * first clash found ends the program through fail; a return means the run may go ahead.
 */
#include "app/output_checks.h"

#include "app/share_link.h"

#include <sys/stat.h>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace sv {

namespace {

// A file as the file system knows it, to tell whether two names are one
// file: its device and inode when it exists, otherwise the real path of its
// folder and its name. Devices and pipes (/dev/null, a terminal) may well
// take two outputs: they have none.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
    // An existing file leaves `path` empty and a new one leaves the numbers zero; `exists` keeps
    // the two kinds apart.
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identify(const std::string& name) {
    FileIdentity id;
    struct stat st {};
    // stat follows symbolic links, so a link and its target get the same identity.
    if (stat(name.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return std::nullopt;
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    auto slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), std::free);
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept. A folder that realpath
    // cannot resolve is taken as typed.
    id.path = (real ? std::string(real.get()) : folder) + "/" + name.substr(slash + 1);
    return id;
}

}  // namespace

void checkFiles(const Options& o, const std::vector<ScriptItem>& script) {
    struct Named {
        std::string what;
        std::string path;
        bool output = true;
    };
    std::vector<Named> files;
    if (!o.keysFile.empty()) files.push_back({"--keys-file", o.keysFile, false});
    if (!o.show.empty() && o.show != "demo" && !isDisplayLink(o.show)) {
        std::string display = o.show;  // the name as typed, the .fir optional
        if (display.size() > 4 && display.substr(display.size() - 4) == ".fir") display.resize(display.size() - 4);
        for (const char* ext : {".fir", ".sky"}) files.push_back({"--show " + o.show, display + ext, false});
    }
    for (const auto& [what, path] :
         {std::pair{"--trace", o.traceFile}, std::pair{"--notes", o.headlessOptions.notesFile},
          std::pair{"--audio", o.headlessOptions.audioFile}, std::pair{"--video", o.video},
          std::pair{"--poster", o.poster}})
        if (!path.empty()) files.push_back({what, path});
    std::vector<std::string> shots;
    for (const auto& item : script)
        if (item.kind == ScriptItem::Kind::Shot) shots.push_back(item.shot);
    if (o.headlessOptions.finalShot) shots.push_back("final");
    std::string dir = o.headlessOptions.outDir.empty() ? "." : o.headlessOptions.outDir;
    for (const auto& shot : shots)
        for (const char* ext : {".png", ".txt", ".attr"})
            files.push_back({"{shot " + shot + "}", dir + "/" + shot + ext});

    std::vector<std::optional<FileIdentity>> ids;
    for (const auto& f : files) {
        // identify has no identity for a folder, so one named as an output must be caught here.
        struct stat st {};
        if (f.output && stat(f.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            fail(f.what + ": " + f.path + " is a folder");
        ids.push_back(identify(f.path));
    }
    // Two inputs may share a file, and entries with the same label are not compared, so a shot
    // taken twice under one name passes. Shot "a" in folder "out" does clash with --notes
    // out/a.txt.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if ((files[i].output || files[j].output) && files[i].what != files[j].what && ids[i] && ids[i] == ids[j])
                fail(files[i].what + " and " + files[j].what + " name the same file, " + files[j].path);
}

}  // namespace sv
