// The program in a web page: the browser backend and the stored displays;
// the page warns before it is left with work unsaved; when the program
// leaves, the page says so and offers to start again.
#include "editing/display_file_format.h"
#include "editing/unsaved_display.h"
#include "hosts/web/web_backend.h"
#include "machine/machine.h"
#include "machine/memory_image.h"
#include "shell/sprite_bank.h"
#include "shell/state.h"
#include "shell/steps.h"
#include "show/steps.h"

#include <memory>
#include <string_view>

int main() {
    auto state = std::make_unique<sv::State>();
    std::unique_ptr<sv::UnsavedDisplay> unsaved;
    auto files =
        sv::web::makeStoredFiles(sv::MaxDisplayFileBytes, sv::memoryImageFileBytes(sv::bank::UserSkylineSavedBytes),
                                 [&unsaved](std::string_view name, std::string_view data) {
                                     if (unsaved) unsaved->kept(name, data);
                                 });
    auto backend = sv::web::makeBackend([&] { return unsaved && unsaved->unsaved(*state); });
    sv::Machine machine(*backend, *files);
    // The demo's routines come with the program: watching it loses nothing.
    auto demo = std::make_unique<sv::State>();
    sv::demoSetup(*demo, machine);
    unsaved = std::make_unique<sv::UnsavedDisplay>(sv::displayFromState(*demo).routines);
    try {
        sv::run(*state, machine);
    } catch (const sv::ProgramEnd& end) {
        // There is no other program to hand over to in a browser.
        sv::web::programEnded(machine.screen(), end.program);
    } catch (const sv::BankMissing& e) {
        sv::web::programFailed(e.message);
    }
    return 0;
}
