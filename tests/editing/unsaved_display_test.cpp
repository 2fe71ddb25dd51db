// When the page warns that leaving loses work: a display built or changed,
// and not saved or loaded since.
#include "editing/unsaved_display.h"
#include "machine/memory_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace sv {
namespace {

const std::vector<DisplayFile::Routine> Demo{{1, 1}, {2, 1}};

void build(State& state, std::vector<DisplayFile::Routine> routines, const std::string& skyline) {
    DisplayFile display;
    display.routines = std::move(routines);
    display.skyline = skyline;
    applyDisplay(display, state);
}

std::string skyFile(State& state) {
    return encodeMemoryImage(state.images.slot(Slot::UserSkyline).first(bank::UserSkylineSavedBytes));
}

TEST(UnsavedDisplay, WorkCountsUntilItIsSavedOrLoaded) {
    auto state = std::make_unique<State>();
    UnsavedDisplay tracker(Demo);
    EXPECT_FALSE(tracker.unsaved(*state)) << "nothing built yet";
    state->currentRoutine = 1;
    EXPECT_TRUE(tracker.unsaved(*state)) << "a routine typed into the construction set";
    build(*state, {{9, 20}}, "1");
    state->currentRoutine = 0;
    EXPECT_TRUE(tracker.unsaved(*state)) << "a display built";
    tracker.kept("show.fir", writeDisplayFile(displayFromState(*state)));
    EXPECT_FALSE(tracker.unsaved(*state)) << "saved";
    build(*state, {{9, 21}}, "1");
    EXPECT_TRUE(tracker.unsaved(*state)) << "changed after the save";
    build(*state, Demo, "2");
    EXPECT_FALSE(tracker.unsaved(*state)) << "the demo's routines come with the program";
}

TEST(UnsavedDisplay, AHandDrawnSkylineIsKeptOnlyWithItsPicture) {
    auto state = std::make_unique<State>();
    UnsavedDisplay tracker(Demo);
    build(*state, {{9, 20}}, "4");
    std::fill_n(state->images.slot(Slot::UserSkyline).begin(), 100, 0x55);
    tracker.kept("SHOW.FIR", writeDisplayFile(displayFromState(*state)));
    EXPECT_TRUE(tracker.unsaved(*state)) << "its picture has not been stored";
    tracker.kept("SHOW.SKY", skyFile(*state));
    EXPECT_FALSE(tracker.unsaved(*state));
    state->images.slot(Slot::UserSkyline)[50] = 0xAA;
    EXPECT_TRUE(tracker.unsaved(*state)) << "the picture drawn on";
}

}  // namespace
}  // namespace sv
