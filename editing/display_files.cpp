// Loading and saving displays: NAME.fir holds the display program, the
// skyline choice and the playlist; NAME.sky the hand-drawn skyline image of a
// display with skyline "4".
#include "editing/display_files.h"

#include "editing/steps.h"
#include "machine/memory_image.h"
#include "shell/skylines.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace sv {

namespace {

// The .sky file keeps the user skyline's image header and picture; the
// slot's last 2 bytes are neither saved nor loaded.
constexpr std::size_t SkyBytes = bank::UserSkylineSavedBytes;
constexpr int ListColumn = 13;

// The saved displays at the cursor, in fields of 13 columns (a long name
// takes several), sorted by name.
void listDisplays(Machine& machine) {
    const auto listed = machine.listFiles("*.fir");
    if (!listed) {
        const auto& failure = machine.files().lastFailure();
        if (failure.missing) {
            machine.print("The folder of displays is gone.", true);
        } else {
            machine.print("The displays cannot be listed:", true);
            machine.print(failure.reason, true);
        }
        return;
    }
    auto names = *listed;
    if (names.empty()) {
        machine.print("No saved displays.", true);
        return;
    }
    std::sort(names.begin(), names.end());
    const int width = machine.screen().columns();
    for (const auto& name : names) {
        const int cells = static_cast<int>(name.size() / ListColumn + 1) * ListColumn;
        const int col = machine.screen().cursorCol();
        if (col > 1 && col - 1 + cells > width) machine.print("", true);
        std::string field = name;
        if (cells <= width) field.resize(static_cast<std::size_t>(cells), ' ');
        machine.print(field);
    }
    if (machine.screen().cursorCol() > 1) machine.print("", true);
}

// The file-name screen shared by loading and saving. A name that is empty or
// only blanks names no display (it would make a hidden ".fir", or one called
// by blanks alone), so it fails like a name the file system refuses.
// Mended: the original saved and looked for such names.
std::string askName(Machine& machine, std::string_view heading, std::string_view enter, std::string_view advice,
                    int indent) {
    machine.cls();
    machine.textMode(40);
    machine.color(14);
    machine.print("", true);
    machine.print(heading, true);
    machine.print("", true);
    machine.color(12);
    listDisplays(machine);
    machine.color(14);
    machine.print("", true);
    machine.print(enter, true);
    machine.print(advice, true);
    machine.color(12);
    machine.print("", true);
    machine.print(std::string(static_cast<std::size_t>(indent), ' '));
    std::string name = machine.lineInput();
    if (name.find_first_not_of(' ') == std::string::npos) throw PlatformError("no file name given");
    return name;
}

}  // namespace

std::optional<SavedDisplay> readDisplay(Files& files, const std::string& name, std::string* reason) {
    auto refuse = [&](std::string why) -> std::optional<SavedDisplay> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    if (name.size() > Machine::MaxInputLine) return refuse("the name is too long for the load prompt");
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32) return refuse("the name has characters the load prompt does not take");
    // A save killed part-way is finished or undone first.
    files.settle();
    const auto text = files.read(name + ".fir", MaxDisplayFileBytes);
    if (!text) return refuse(files.lastFailure().missing ? "no such display" : files.lastFailure().reason);
    std::string why;
    auto display = parseDisplayFile(*text, &why);
    if (!display) return refuse(why);

    SavedDisplay saved{std::move(*display), {}};
    if (skylines::drawnByUser(saved.display.skyline)) {
        const std::string sky = "its skyline picture " + name + ".sky";
        const auto file = files.read(name + ".sky", memoryImageFileBytes(SkyBytes));
        if (!file)
            return refuse(sky + " cannot be read: " +
                          (files.lastFailure().missing ? "no such file" : files.lastFailure().reason));
        const auto picture = decodeMemoryImage(*file);
        if (!picture) return refuse(sky + " cannot be read: not a memory image");
        // A shorter picture would leave part of the earlier one showing.
        // Mended: the original copied it in as far as it went.
        if (picture->size() != SkyBytes)
            return refuse(sky + " holds " + std::to_string(picture->size()) + " bytes, not the skyline's " +
                          std::to_string(SkyBytes));
        saved.sky.assign(picture->begin(), picture->end());
    }
    return saved;
}

Step loadDisplay(State& state, Machine& machine) {
    const std::string name = askName(machine, "  The files shown below are available.",
                                     "    Enter the file you wish to run:", "     ( do not enter an extension )", 16);

    // Everything is read and checked before anything changes, so a bad or
    // missing file leaves the display in memory as it was.
    // Mended: the original changed it as it read, so a bad file left half a display.
    std::string reason;
    const auto saved = readDisplay(machine.files(), name, &reason);
    if (!saved) throw PlatformError("cannot load " + name + ".fir: " + reason);

    applyDisplay(saved->display, state);
    std::copy(saved->sky.begin(), saved->sky.end(), state.images.slot(Slot::UserSkyline).begin());
    return Step::PrepareShow;
}

Step saveDisplay(State& state, Machine& machine) {
    machine.cls();
    machine.textMode(40);
    machine.color(14);
    machine.locate(13, 3);
    machine.print("Want to save this display now? (y/n)", true);
    for (;;) {
        state.lastKey = lowerKey(machine.waitKey());
        if (state.lastKey == "y") break;
        if (state.lastKey == "n") return Step::PostShow;
    }

    const std::string name =
        askName(machine, "These Files have been previously saved.", " Enter a file name. Maximum of 8 char.",
                "    ( do not enter an Extension. )", 15);
    const std::string text = writeDisplayFile(displayFromState(state));

    // The .sky and the .fir are written all or none: a failure, or the
    // program stopped part-way, leaves the earlier files of this name as they
    // were. The .fir goes in last, so a display is never listed before its
    // picture is in place. Mended: the original wrote over the old files
    // in place, so a failed save lost them.
    if (skylines::drawnByUser(state.skylineChoice)) {
        const std::string sky = encodeMemoryImage(state.images.slot(Slot::UserSkyline).first(SkyBytes));
        const FileData pair[] = {{name + ".sky", sky}, {name + ".fir", text}};
        machine.writeFiles(pair);
    } else {
        machine.writeFile(name + ".fir", text);
    }
    machine.cls();
    return Step::PostShow;
}

}  // namespace sv
