// The program in a web page: the browser backend and the stored displays;
// the page warns before it is left with work unsaved; when the program
// leaves, the page says so and offers to start again. An address with a
// display's link opens at that display's summary; the Share control is
// offered the link of the display current now.
#include "editing/display_file_format.h"
#include "editing/display_link.h"
#include "editing/unsaved_display.h"
#include "hosts/web/shared_link.h"
#include "hosts/web/web_backend.h"
#include "machine/machine.h"
#include "machine/memory_image.h"
#include "shell/sprite_bank.h"
#include "shell/state.h"
#include "shell/steps.h"
#include "show/steps.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Tells the page the current display's link whenever the display changes;
// the link is made again only then.
class ShareOffer {
public:
    void update(const sv::State& state) {
        const auto display = sv::currentDisplay(state);
        auto bytes = display ? sv::canonicalDisplayBytes(*display) : std::vector<std::uint8_t>{};
        if (told_ && bytes == bytes_) return;
        bytes_ = std::move(bytes);
        told_ = true;
        sv::web::offerLink(display ? sv::displayLink(*display) : std::string());
    }

private:
    bool told_ = false;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

int main() {
    auto state = std::make_unique<sv::State>();
    std::unique_ptr<sv::UnsavedDisplay> unsaved;
    auto files =
        sv::web::makeStoredFiles(sv::MaxDisplayFileBytes, sv::memoryImageFileBytes(sv::bank::UserSkylineSavedBytes),
                                 [&unsaved](std::string_view name, std::string_view data) {
                                     if (unsaved) unsaved->kept(name, data);
                                 });
    ShareOffer share;
    // Asked a few times a second while the program reads keys: also when the
    // Share control hears of the display current then.
    auto backend = sv::web::makeBackend([&] {
        share.update(*state);
        return unsaved && unsaved->unsaved(*state);
    });
    sv::Machine machine(*backend, *files);
    // The demo's routines come with the program: watching it loses nothing.
    auto demo = std::make_unique<sv::State>();
    sv::demoSetup(*demo, machine);
    unsaved = std::make_unique<sv::UnsavedDisplay>(sv::displayFromState(*demo).routines);
    try {
        // A display from the address: at its summary, kept as far as leaving
        // the page goes (the address keeps it), stored nowhere. A bad link
        // is named on the page, and the program starts at its title.
        sv::Step first = sv::Step::Title;
        if (const std::string link = sv::web::addressLink(sv::MaxLinkCharacters); !link.empty()) {
            std::string reason;
            if (const auto shared = sv::readDisplayLink(link, &reason)) {
                sv::openSharedDisplay(*shared, *state, machine, sv::linkHasWord(link, sv::LoopWord));
                unsaved->kept(".fir", sv::writeDisplayFile(shared->display));
                if (!shared->sky.empty()) unsaved->kept(".sky", sv::encodeMemoryImage(shared->sky));
                first = sv::Step::LinkSummary;
            } else {
                sv::web::linkRefused(reason);
            }
        }
        sv::run(*state, machine, first);
    } catch (const sv::ProgramEnd& end) {
        // There is no other program to hand over to in a browser.
        sv::web::programEnded(machine.screen(), end.program);
    } catch (const sv::BankMissing& e) {
        sv::web::programFailed(e.message);
    }
    return 0;
}
