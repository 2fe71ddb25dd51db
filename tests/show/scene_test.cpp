#include "show/scene.h"
#include "tests/show/show_helpers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

namespace sv {
namespace {

using test::Rig;
using test::startsWith;
using test::traceLines;

std::unique_ptr<Rig> sceneRig(const std::string& choice, const std::string& lastKey = "") {
    auto rig = std::make_unique<Rig>();
    rig->state.skylineChoice = choice;
    rig->state.lastKey = lastKey;
    return rig;
}

std::vector<std::string> ops(const Rig& rig) {
    std::vector<std::string> out;
    for (const auto& l : traceLines(rig.trace())) out.push_back(l.op);
    return out;
}

bool has(const std::vector<std::string>& lines, const std::string& op) {
    return std::find(lines.begin(), lines.end(), op) != lines.end();
}

// The fixture is a skyline drawn in the editor and saved with a display.
void loadUserSkyline(Rig& rig) {
    std::ofstream(rig.dir.file("user.sky"), std::ios::binary)
        << test::readAll(test::testFile("fixtures/user_skyline.sky"));
    rig.machine->loadMemoryImage("user.sky", rig.state.images.slot(37));
}

TEST(Scene, TheSkylineFollowsTheChoiceAndTheDemoAlwaysGetsSanAntonio) {
    const std::string nyc = "put copy bank 27 0 160", sf = "put copy bank 32 0 160", user = "put xor bank 37 0 160",
                      sa = "draw R80U2R9U6R6D4U6R9D8U2R4D2U2R4D4";
    struct Case {
        const char* choice;
        const char* lastKey;
        std::string expected;
    };
    for (const Case& c :
         {Case{"", "", nyc}, Case{"0", "", nyc}, Case{"5", "", nyc}, Case{"1", "", nyc}, Case{"2", "", sa},
          Case{"3", "", sf}, Case{"4", "", user}, Case{"1", "d", sa}, Case{"3", "d", sa}, Case{"4", "d", sa},
          Case{"", "d", sa}, Case{"3", "c", sf}, Case{"12", "", nyc}}) {
        SCOPED_TRACE(std::string("choice '") + c.choice + "', last key '" + c.lastKey + "'");
        auto rig = sceneRig(c.choice, c.lastKey);
        sceneSetup(rig->state, *rig->machine);
        auto lines = ops(*rig);
        EXPECT_TRUE(has(lines, c.expected));
        int skylines = has(lines, nyc) + has(lines, sf) + has(lines, user) + has(lines, sa);
        EXPECT_EQ(skylines, 1);
    }
}

TEST(Scene, TheDemoShowsSanAntonioWhateverTheDisplaysSkyline) {
    Rig rig("x{after 0.5}d{after 0.5}n{after 0.5}n{after 3}{esc}");
    rig.state.skylineChoice = "3";
    auto result = test::run(rig, Step::Title);
    EXPECT_EQ(result.end, test::RunResult::End::ScriptEnd);
    auto lines = ops(rig);
    EXPECT_TRUE(has(lines, "draw R80U2R9U6R6D4U6R9D8U2R4D2U2R4D4"));
    EXPECT_FALSE(has(lines, "put copy bank 32 0 160"));
}

TEST(Scene, PiecesArePutInSlotOrderAtTheirCorners) {
    for (auto [choice, expected] : std::array<std::pair<const char*, std::array<const char*, 5>>, 2>{{
             {"1",
              {"put copy bank 27 0 160", "put copy bank 28 86 180", "put copy bank 29 150 192",
               "put copy bank 30 225 160", "put copy bank 31 257 170"}},
             {"3",
              {"put copy bank 32 0 160", "put copy bank 33 81 185", "put copy bank 34 140 175",
               "put copy bank 35 282 160", "put copy bank 36 238 188"}},
         }}) {
        auto rig = sceneRig(choice);
        sceneSetup(rig->state, *rig->machine);
        std::vector<std::string> puts;
        for (const auto& op : ops(*rig))
            if (startsWith(op, "put ")) puts.push_back(op);
        EXPECT_EQ(puts, std::vector<std::string>(expected.begin(), expected.end()));
    }
}

TEST(Scene, SanAntonioOutlineIsDrawnAsTheSevenStrings) {
    auto rig = sceneRig("2");
    sceneSetup(rig->state, *rig->machine);
    auto lines = ops(*rig);
    auto start = std::find(lines.begin(), lines.end(), "plot 0 199 3");
    ASSERT_NE(start, lines.end());
    // Replay the traced strings one by one: the pen ends each at its place.
    static constexpr std::array<std::array<int, 2>, 7> Pen = {
        {{112, 199}, {136, 197}, {143, 197}, {176, 197}, {194, 198}, {206, 193}, {314, 199}}};
    Screen replay;
    replay.graphicsMode();
    replay.plot(0, 199, 3);
    for (std::size_t i = 0; i < Pen.size(); ++i) {
        const std::string& op = *(start + 1 + static_cast<std::ptrdiff_t>(i));
        ASSERT_TRUE(startsWith(op, "draw ")) << op;
        replay.draw(op.substr(5));
        EXPECT_EQ(replay.lastPoint(), std::make_pair(Pen[i][0], Pen[i][1])) << "after string " << i + 1;
    }
    EXPECT_TRUE(startsWith(*(start + 8), "reseed 5"));

    const Screen& s = rig->machine->screen();
    // The outline's highest point is the tall tower's mast, in colour 2, as is
    // the second mast; both go back down into the colour-3 outline.
    int highest = 200;
    for (int y = 41; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (s.point(x, y) && y < highest) highest = y;
    EXPECT_EQ(highest, 167);
    for (int y = 167; y <= 169; ++y) EXPECT_EQ(s.point(137, y), 2) << y;
    for (int y = 177; y <= 179; ++y) EXPECT_EQ(s.point(205, y), 2) << y;
    // Unbroken from (0, 199) to (314, 199): every column is lit; none after.
    for (int x = 0; x <= 314; ++x) {
        bool lit = false;
        for (int y = 160; y < 200; ++y) lit = lit || s.point(x, y) != 0;
        EXPECT_TRUE(lit) << x;
    }
    for (int x = 315; x < 320; ++x)
        for (int y = 41; y < 200; ++y) EXPECT_EQ(s.point(x, y), 0);
    EXPECT_EQ(s.point(0, 199), 3);
    EXPECT_EQ(s.point(314, 199), 3);
}

TEST(Scene, TheStarFieldIsTheSameEveryTimeAndLeavesTheGeneratorAfterSixtyDraws) {
    auto first = sceneRig("1");
    first->machine->reseed(1234);
    sceneSetup(first->state, *first->machine);
    float next = first->machine->random();

    auto second = sceneRig("3");
    second->machine->reseedFromTimer();
    sceneSetup(second->state, *second->machine);
    sceneSetup(second->state, *second->machine);

    auto plots = [](const Rig& rig) {
        std::vector<std::string> p;
        bool afterReseed = false;
        for (const auto& op : ops(rig)) {
            if (op == "reseed 5") {
                afterReseed = true;
                p.clear();
            } else if (afterReseed && startsWith(op, "plot ")) {
                p.push_back(op);
            }
        }
        return p;
    };
    auto stars = plots(*first);
    ASSERT_EQ(stars.size(), 30u);
    EXPECT_EQ(stars, plots(*second));
    for (const std::string& op : stars) {
        int x = 0, y = 0, c = 0;
        ASSERT_EQ(std::sscanf(op.c_str(), "plot %d %d %d", &x, &y, &c), 3);
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 320);
        EXPECT_GE(y, 0);
        EXPECT_LE(y, 40);
        EXPECT_EQ(c, 3);
    }
    // The same sky in both snapshots.
    auto a = first->state.images.snapshot(), b = second->state.images.snapshot();
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 4 + 41 * 80, b.begin()));

    test::Rig probe;
    probe.machine->reseed(5);
    for (int i = 0; i < 60; ++i) probe.machine->random();
    EXPECT_EQ(next, probe.machine->random());
}

TEST(Scene, UserSkylineWithAnEmptySlotShowsOnlyTheStars) {
    auto rig = sceneRig("4");
    sceneSetup(rig->state, *rig->machine);
    const Screen& s = rig->machine->screen();
    int stars = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (y > 40) {
                ASSERT_EQ(s.point(x, y), 0) << x << ", " << y;
            }
            stars += s.point(x, y) == 3;
        }
    EXPECT_GT(stars, 20);
    EXPECT_LE(stars, 30);
}

TEST(Scene, UserSkylineIsTheImageInSlot37) {
    auto rig = sceneRig("4");
    loadUserSkyline(*rig);
    sceneSetup(rig->state, *rig->machine);
    Screen expected;
    expected.graphicsMode();
    expected.putCopy(0, 160, rig->state.images.slot(37));
    const Screen& s = rig->machine->screen();
    int lit = 0;
    for (int y = 160; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(s.point(x, y), expected.point(x, y)) << x << ", " << y;
            lit += s.point(x, y) != 0;
        }
    EXPECT_GT(lit, 300);
}

TEST(Scene, SnapshotHoldsRowsUpTo169AndRestoreLeavesTheRestAlone) {
    auto rig = sceneRig("1");
    sceneSetup(rig->state, *rig->machine);
    auto lines = ops(*rig);
    EXPECT_EQ(lines.back(), "capture 0 0 319 169 snapshot");
    ImageHeader h = readImageHeader(rig->state.images.snapshot());
    EXPECT_EQ(h.widthPixels, 320);
    EXPECT_EQ(h.height, 170);

    Screen& screen = rig->machine->screen();
    std::vector<std::uint8_t> scene(screen.pixels().begin(), screen.pixels().end());
    // Scribble over everything, as an effect and the climbs would.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) screen.plot(x, y, (x + 2 * y) % 4);
    std::vector<std::uint8_t> scribbled(screen.pixels().begin(), screen.pixels().end());
    restoreScene(rig->state, *rig->machine);
    EXPECT_TRUE(startsWith(ops(*rig).back(), "put copy snapshot 0 0"));
    auto now = screen.pixels();
    const std::size_t split = 170 * 320;
    EXPECT_TRUE(std::equal(scene.begin(), scene.begin() + split, now.begin()));
    EXPECT_TRUE(std::equal(scribbled.begin() + split, scribbled.end(), now.begin() + split));
    EXPECT_EQ(screen.palette(), 1);
}

TEST(Scene, TheFourScenesLookAsTheyShould) {
    struct Case {
        const char* choice;
        const char* golden;
    };
    for (const Case& c : {Case{"1", "scene_new_york"}, Case{"2", "scene_san_antonio"}, Case{"3", "scene_san_francisco"},
                          Case{"4", "scene_user"}}) {
        SCOPED_TRACE(c.golden);
        auto rig = sceneRig(c.choice);
        if (std::string(c.choice) == "4") loadUserSkyline(*rig);
        sceneSetup(rig->state, *rig->machine);
        EXPECT_EQ(test::compareGolden(rig->machine->screen(), c.golden), "");
    }
}

}  // namespace
}  // namespace sv
