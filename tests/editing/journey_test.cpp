// The whole journey of a display: construct it from the main menu, draw its
// skyline, choose its music, run it, save it, quit; start again, load it and
// run it again.
#include "editing/display_file_format.h"
#include "machine/memory_image.h"
#include "tests/editing/editing_helpers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sv {
namespace {

using test::Rig;

std::string times(int n, const std::string& key) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

TEST(Journey, ConstructDrawRunSaveQuitLoadRun) {
    // The show never reads keys except to look for ESC, so the key after the
    // continuous question waits until the show is over.
    const std::string construct = "x{shot menu}c1{enter}9{enter}20{enter}13{enter}99{enter}";
    const std::string draw = "4" + times(20, "{up}") + "r" + times(50, "{right}") + "b" + times(10, "{down}") + "{f10}";
    const std::string music =
        "y{shot music}34"
        "9";
    const std::string run = "n{after 200}{shot post}";
    const std::string save = "sy{shot saving}journey{enter}{shot saved}q";
    test::TempDir notes;
    HeadlessOptions first;
    first.maxSeconds = 600;
    first.notesFile = notes.file("one.txt");
    Rig one(construct + draw + music + run + save, first);
    std::vector<std::uint8_t> screenSkyline;
    test::TraceWatch watch([&](const std::string& line) {
        one.traceText << line << '\n';
        // The scene's skyline, as the scene is captured for the show.
        if (line.find(" capture ") != std::string::npos && line.ends_with(" snapshot") && screenSkyline.empty())
            for (int y = 160; y < 200; ++y)
                for (int x = 0; x < 320; ++x) screenSkyline.push_back(one.machine->screen().pixel(x, y));
    });
    one.machine->setTrace(&watch.stream);
    auto end = test::run(one, Step::Title);
    ASSERT_EQ(end.end, test::RunResult::End::ProgramEnd) << test::readAll(one.dir.file("post.txt"));
    EXPECT_EQ(end.program, "return30");

    State& s = one.state;
    EXPECT_EQ(s.routineCount, 3);
    EXPECT_EQ(s.skylineChoice, "4");
    EXPECT_EQ(test::readAll(one.dir.file("journey.fir")).substr(0, 9), " 3 4 2 \r\n");
    auto fir = parseDisplayFile(test::readAll(one.dir.file("journey.fir")));
    ASSERT_TRUE(fir);
    EXPECT_EQ(*fir, (DisplayFile{{{1, 1}, {9, 20}, {13, 1}}, "4", {3, 4}}));
    const std::string skyFile = test::readAll(one.dir.file("journey.sky"));
    auto sky = decodeMemoryImage(skyFile);
    ASSERT_TRUE(sky);
    ASSERT_EQ(sky->size(), 3300u);
    EXPECT_TRUE(std::equal(sky->begin(), sky->end(), s.images.slot(37).begin()));
    EXPECT_NE(test::readAll(one.dir.file("post.txt")).find("(s) save this display on disk"), std::string::npos);
    EXPECT_NE(test::readAll(one.dir.file("saving.txt")).find("These Files have been previously saved."),
              std::string::npos);
    // The drawing made it into the scene the show ran over.
    ASSERT_EQ(screenSkyline.size(), 320u * 40u);
    EXPECT_EQ(screenSkyline[20 * 320 + 0], 3);   // white up column 0 ...
    EXPECT_EQ(screenSkyline[19 * 320 + 30], 2);  // ... red along row 179 ...
    EXPECT_EQ(screenSkyline[25 * 320 + 50], 1);  // ... blue down column 50

    // Start again: load it and run it with its own music, without the menu.
    HeadlessOptions second;
    second.maxSeconds = 600;
    second.notesFile = notes.file("two.txt");
    Rig two("x{shot menu}r{shot list}journey{enter}{shot scene}yn{after 200}{shot post}", second);
    for (const char* name : {"journey.fir", "journey.sky"})
        std::filesystem::copy_file(one.dir.file(name), two.dir.file(name));
    std::vector<std::uint8_t> loadedSkyline;
    test::TraceWatch watchTwo([&](const std::string& line) {
        two.traceText << line << '\n';
        if (line.find(" capture ") != std::string::npos && line.ends_with(" snapshot") && loadedSkyline.empty())
            for (int y = 160; y < 200; ++y)
                for (int x = 0; x < 320; ++x) loadedSkyline.push_back(two.machine->screen().pixel(x, y));
    });
    two.machine->setTrace(&watchTwo.stream);
    end = test::run(two, Step::Title);
    EXPECT_EQ(end.end, test::RunResult::End::ScriptEnd);
    EXPECT_NE(test::readAll(two.dir.file("list.txt")).find("journey.fir"), std::string::npos);
    EXPECT_EQ(two.state.routineCount, 3);
    EXPECT_EQ(two.state.playlistLength, 2);
    EXPECT_EQ(two.state.playlist[1], 3);
    EXPECT_EQ(two.state.playlist[2], 4);
    EXPECT_FLOAT_EQ(two.state.estimatedRunTime, 4.8f + 8.8f + 14.0f);
    EXPECT_TRUE(std::equal(sky->begin(), sky->end(), two.state.images.slot(37).begin()));
    EXPECT_EQ(loadedSkyline, screenSkyline);
    EXPECT_NE(test::readAll(two.dir.file("post.txt")).find("(a) see this display again"), std::string::npos);
    EXPECT_EQ(test::countLines(two.trace(), "mode text80"), 0);  // no music menu the second time

    // Both shows play the same music: the frequencies of their notes, in order.
    two.backend->finish();
    one.backend->finish();
    auto frequencies = [](const std::string& path) {
        std::istringstream in(test::readAll(path));
        std::vector<std::string> out;
        for (std::string start, frequency, rest; in >> start >> frequency && std::getline(in, rest);)
            out.push_back(frequency);
        return out;
    };
    const auto playedOne = frequencies(notes.file("one.txt"));
    const auto playedTwo = frequencies(notes.file("two.txt"));
    EXPECT_GT(playedOne.size(), 50u);
    EXPECT_EQ(playedOne, playedTwo);
}

}  // namespace
}  // namespace sv
