#include "app/exit_program.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

namespace sv {

std::optional<std::string> findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path || program.empty() || program.find('/') != std::string::npos) return std::nullopt;
    std::stringstream entries(path);
    std::string dir;
    while (std::getline(entries, dir, ':')) {
        if (dir.empty() || dir[0] != '/') continue;
        std::string full = dir + "/" + program;
        struct stat st {};
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return full;
    }
    return std::nullopt;
}

int leaveFor(const std::string& program) {
    if (program.empty()) return 0;  // the window was closed
    auto full = findOnPath(program);
    if (!full) return 0;
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    std::cout.flush();
    execv(full->c_str(), argv.data());
    std::perror(("starvello: cannot run " + *full).c_str());
    return 0;
}

}  // namespace sv
