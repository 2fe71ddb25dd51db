// The editing screens pixel for pixel, against their golden pictures.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace sv {
namespace {

TEST(EditingScreens, MatchTheirGoldenPictures) {
    struct Case {
        const char* golden;
        Step step;
        const char* keys;
    };
    const Case cases[] = {
        {"construction_set", Step::Construct, "1{enter}9{enter}20{enter}13{enter}5x"},
        {"skyline_selection", Step::SkylineSelect, ""},
        {"skyline_editor", Step::SkylineEditor, "{up}{up}{up}r{right}{right}{right}{right}"},
        {"load_display", Step::Load, "show"},
        {"save_question", Step::Save, ""},
    };
    for (const auto& c : cases) {
        HeadlessOptions options;
        options.maxSeconds = 5;  // the editor polls on: stop it at a fixed moment
        test::Rig rig(c.keys, options);
        rig.state.currentRoutine = 2;
        rig.state.skylineChoice = "4";
        test::run(rig, c.step);
        EXPECT_EQ(test::compareGolden(rig.machine->screen(), c.golden), "") << c.golden;
    }
}

}  // namespace
}  // namespace sv
