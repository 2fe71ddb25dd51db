// Failing file operations: each reaches the error screen and then the right
// menu, with the display in memory and the files on disk as they were.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sv {
namespace {

using test::Rig;

void setDisplay(State& s, int firstTool, std::uint8_t skyFill) {
    s.routineCount = 3;
    s.toolNumber[1] = static_cast<std::int16_t>(firstTool);
    s.toolNumber[2] = 9;
    s.toolNumber[3] = 13;
    s.repeatCount[1] = 1;
    s.repeatCount[2] = 20;
    s.repeatCount[3] = 1;
    s.skylineChoice = "4";
    s.playlist[1] = 1;
    s.playlist[2] = 2;
    s.playlistLength = 2;
    auto sky = s.images.slot(37);
    std::fill(sky.begin(), sky.end(), skyFill);
    sky[0] = 0x80;  // 640 bits: 320 pixels
    sky[1] = 0x02;
    sky[2] = 40;
    sky[3] = 0;
}

struct Snapshot {
    std::int16_t routines;
    decltype(State::toolNumber) tools, repeats;
    std::string skyline;
    std::int16_t playlistLength;
    decltype(State::playlist) playlist;
    std::vector<std::uint8_t> sky;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(State& s) {
    auto sky = s.images.slot(37);
    return {s.routineCount,
            s.toolNumber,
            s.repeatCount,
            s.skylineChoice,
            s.playlistLength,
            s.playlist,
            std::vector<std::uint8_t>(sky.begin(), sky.end())};
}

std::string onDisk(const Rig& rig, const std::string& name) {
    std::string path = rig.dir.file(name);
    return std::filesystem::exists(path) ? test::readAll(path) : "<none>";
}

TEST(FileFaults, AFailedSaveLeavesTheEarlierFilesAndTheDisplay) {
    struct Case {
        const char* what;
        int failWrite;
        bool readOnly;
        const char* name;
    };
    for (const Case& c :
         {Case{"disk full on the picture", 1, false, "show"}, Case{"disk full on the display file", 2, false, "show"},
          Case{"folder not writable", 0, true, "show"},
          Case{"a folder that does not exist", 0, false, "nowhere/show"}}) {
        Rig rig("y" + std::string(c.name) + "{enter}{shot error}x{shot after}");
        // An earlier save of another display under the same name.
        setDisplay(rig.state, 1, 0x11);
        std::ofstream(rig.dir.file("show.fir"), std::ios::binary) << " 1 4 0 \r\n 2  1 \r\n";
        std::ofstream(rig.dir.file("show.sky"), std::ios::binary) << "earlier picture";
        setDisplay(rig.state, 5, 0x22);
        Snapshot before = snapshotOf(rig.state);
        rig.files->failWriteNumber = c.failWrite;
        rig.files->readOnly = c.readOnly;

        test::run(rig, Step::Save);

        EXPECT_NE(test::readAll(rig.dir.file("error.txt")).find("***** ERROR *****"), std::string::npos) << c.what;
        EXPECT_NE(test::readAll(rig.dir.file("after.txt")).find("(a) see this display again"), std::string::npos)
            << c.what;
        EXPECT_TRUE(snapshotOf(rig.state) == before) << c.what;
        EXPECT_EQ(onDisk(rig, "show.fir"), " 1 4 0 \r\n 2  1 \r\n") << c.what;
        EXPECT_EQ(onDisk(rig, "show.sky"), "earlier picture") << c.what;
        EXPECT_EQ(rig.machine->listFiles("*"),
                  (std::vector<std::string>{"after.attr", "after.png", "after.txt", "error.attr", "error.png",
                                            "error.txt", "show.fir", "show.sky"}))
            << c.what << ": no temporary files are left";
    }
}

TEST(FileFaults, AFailedLoadLeavesTheDisplayAndGoesBackToItsMenu) {
    struct Case {
        const char* what;
        bool failReads;
        const char* vanishing;
        int routinesBefore;
        const char* menuAfter;
    };
    for (const Case& c :
         {Case{"a read that fails half-way", true, "", 3, "(a) see this display again"},
          Case{"a file gone between listing and opening", false, "ghost.fir", 3, "(a) see this display again"},
          Case{"no display yet: the main menu follows", true, "", 0, "(c) construct your own display"}}) {
        Rig rig("{shot list}" + std::string(*c.vanishing ? "ghost" : "show") + "{enter}{shot error}x{shot after}");
        setDisplay(rig.state, 1, 0x11);
        rig.machine->writeFile("show.fir", " 2 4 1 \r\n 7  1 \r\n 8  1 \r\n 3 \r\n");
        rig.machine->saveMemoryImage("show.sky", std::vector<std::uint8_t>(3300, 0x33));
        setDisplay(rig.state, 5, 0x22);
        rig.state.routineCount = static_cast<std::int16_t>(c.routinesBefore);
        Snapshot before = snapshotOf(rig.state);
        rig.files->failReads = c.failReads;
        rig.files->vanishing = c.vanishing;

        test::run(rig, Step::Load);

        if (*c.vanishing) {
            EXPECT_NE(test::readAll(rig.dir.file("list.txt")).find("ghost.fir"), std::string::npos);
        }
        EXPECT_NE(test::readAll(rig.dir.file("error.txt")).find("***** ERROR *****"), std::string::npos) << c.what;
        EXPECT_NE(test::readAll(rig.dir.file("after.txt")).find(c.menuAfter), std::string::npos) << c.what;
        EXPECT_TRUE(snapshotOf(rig.state) == before) << c.what;
    }
}

}  // namespace
}  // namespace sv
