// The program: the command line picks the host, the program runs on it,
// and leaving runs the external program in its place when it asks for it.
#include "app/exit_program.h"
#include "app/headless_run.h"
#include "app/options.h"
#include "app/screensaver.h"
#include "app/share_link.h"
#include "app/worker_part.h"
#include "editing/display_link.h"
#include "hosts/sdl/sdl_backend.h"
#include "machine/files.h"
#include "machine/machine.h"
#include "shell/sprite_bank.h"
#include "shell/state.h"
#include "shell/steps.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <span>
#include <string>

int main(int argc, char** argv) {
    // A write past the file size limit fails like a full disk (the error
    // screen, or the export's message) instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // A worker of a video export is told so by the export, never by an
    // option: checked before anything is opened.
    auto part = sv::workerPart();
    sv::Options o = sv::parseArgs(argc, argv);
    o.workerPart = std::move(part);
    if (!o.link.empty()) return sv::printLink(o);
    if (o.headless) return sv::runHeadless(std::move(o), std::span<char* const>(argv, static_cast<std::size_t>(argc)));

    // A bad link is named before any window opens.
    const sv::SavedDisplay shared = o.open.empty() ? sv::SavedDisplay{} : sv::openedLink(o.open);
    std::string error;
    auto backend = sv::makeWindowBackend(o.screensaver ? sv::screensaverWindow(o, std::getenv("XSCREENSAVER_WINDOW"))
                                                       : sv::WindowOptions{o.fullscreen, o.mute, o.integerScale},
                                         error);
    if (!backend) {
        std::cerr << "starvello: cannot open a window (" << error << ")" << (o.screensaver ? "" : "; try --headless")
                  << "\n";
        return 1;
    }
    sv::DiskFiles files(o.folder);
    auto state = std::make_unique<sv::State>();
    std::string program;
    int status = 0;
    {
        sv::Machine machine(*backend, files);
        try {
            sv::Step first = sv::Step::Title;
            if (!o.open.empty()) {
                sv::openSharedDisplay(shared, *state, machine, sv::linkHasWord(o.open, sv::LoopWord));
                first = sv::Step::LinkSummary;
            }
            if (o.screensaver)
                sv::runScreensaver(*state, machine, o.saver, std::cerr);
            else
                sv::run(*state, machine, first);
        } catch (const sv::ProgramEnd& end) {
            program = end.program;
        } catch (const sv::BankMissing& e) {
            std::cerr << e.message << "\n";
            status = 1;
        }
    }
    backend.reset();  // window and audio closed before anything else runs
    if (status) return status;
    return sv::leaveFor(program);
}
