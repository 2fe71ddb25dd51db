// Failing file operations: each reaches the error screen and then the right
// menu, with the display in memory and the files on disk as they were.
#include "tests/support/test_support.h"

#include "editing/display_file_format.h"
#include "machine/memory_image.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <map>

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

// The two files of a display with a drawn skyline, as an earlier save left
// them, and the display in memory that is saved over them.
const std::string EarlierFir = " 1 4 0 \r\n 2  1 \r\n";
const std::string EarlierSky = encodeMemoryImage(std::vector<std::uint8_t>(3300, 0x11));

void plantEarlier(const Rig& rig) {
    std::ofstream(rig.dir.file("show.fir"), std::ios::binary) << EarlierFir;
    std::ofstream(rig.dir.file("show.sky"), std::ios::binary) << EarlierSky;
}

// Every name in the folder, hidden ones included, with its contents.
std::map<std::string, std::string> folderOf(const Rig& rig) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(rig.dir.path)) {
        std::string& at = files[e.path().filename().string()];
        if (e.is_symlink())
            at = "-> " + std::filesystem::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            at = test::readAll(e.path().string());
        else
            at = e.is_directory() ? "<folder>" : "<not a file>";
    }
    return files;
}

std::map<std::string, std::string> earlierPair() { return {{"show.fir", EarlierFir}, {"show.sky", EarlierSky}}; }

std::map<std::string, std::string> newPair(State& s) {
    return {{"show.fir", writeDisplayFile(displayFromState(s))},
            {"show.sky", encodeMemoryImage(s.images.slot(37).first(3300))}};
}

// An exception out of the write, with the picture renamed in and the
// display file not yet: the earlier pair comes back (a picture that was a
// link comes back as the link), or for a new name no file at all, and no
// temporary file stays. Saved whole, the link is replaced and nothing hidden
// stays.
TEST(FileFaults, AnythingThatStopsASaveBetweenItsRenamesPutsTheEarlierPairBack) {
    enum class Earlier { Pair, None, LinkedPicture };
    for (Earlier earlier : {Earlier::Pair, Earlier::None, Earlier::LinkedPicture}) {
        for (bool stopped : {true, false}) {
            Rig rig("yshow{enter}");
            if (earlier != Earlier::None) plantEarlier(rig);
            if (earlier == Earlier::LinkedPicture) {
                std::filesystem::rename(rig.dir.file("show.sky"), rig.dir.file("picture"));
                std::filesystem::create_symlink("picture", rig.dir.file("show.sky"));
            }
            const auto before = folderOf(rig);
            setDisplay(rig.state, 5, 0x22);
            if (stopped)
                rig.files->afterRename = [](const std::string& name) {
                    if (name == "show.sky") throw ProgramEnd{};
                };
            const auto end = test::run(rig, Step::Save).end;
            EXPECT_EQ(end == test::RunResult::End::ProgramEnd, stopped);
            auto saved = newPair(rig.state);
            if (earlier == Earlier::LinkedPicture) saved["picture"] = EarlierSky;
            EXPECT_EQ(folderOf(rig), stopped ? before : saved) << static_cast<int>(earlier) << stopped;
        }
    }
}

// A window close or F1 that comes while the files are written waits: both
// new files are in place, and then the program leaves.
TEST(FileFaults, ALeavingRequestDuringASaveWaitsUntilBothFilesAreWritten) {
    struct Case {
        const char* what;
        std::function<void(Machine&)> leave;
        const char* program;
    };
    for (const Case& c : {Case{"the window closed", [](Machine& m) { m.requestClose(); }, ""},
                          Case{"F1", [](Machine& m) { m.pushKey(keys::extended(keys::F1)); }, "return30"}}) {
        Rig rig("yshow{enter}{shot after}");
        plantEarlier(rig);
        setDisplay(rig.state, 5, 0x22);
        rig.files->afterRename = [&rig, &c](const std::string& name) {
            if (name == "show.sky") c.leave(*rig.machine);
        };
        const auto result = test::run(rig, Step::Save);
        EXPECT_EQ(result.end, test::RunResult::End::ProgramEnd) << c.what;
        EXPECT_EQ(result.program, c.program) << c.what;
        EXPECT_EQ(folderOf(rig), newPair(rig.state)) << c.what;
    }
}

// A save killed between its renames (in a child process): the next load or
// save in the folder finds the earlier pair, or for a new name nothing, and
// no temporary file. A SIGTERM there waits until the pair is whole.
TEST(FileFaults, ASaveKilledBetweenItsRenamesLeavesNoMixedPair) {
    struct Case {
        const char* what;
        int signal;
        bool earlier;
        const char* next;  // the keys of the next run: a load of show, or a save of another display
    };
    for (const Case& c : {Case{"SIGKILL, then a load", SIGKILL, true, "show{enter}"},
                          Case{"SIGKILL, then a save", SIGKILL, true, "yother{enter}"},
                          Case{"SIGKILL, a new name, then a save", SIGKILL, false, "yother{enter}"},
                          Case{"SIGTERM, then a load", SIGTERM, true, "show{enter}"}}) {
        Rig rig(c.next);
        if (c.earlier) plantEarlier(rig);
        setDisplay(rig.state, 5, 0x22);
        const auto saved = newPair(rig.state);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            test::FaultyFiles files(rig.dir.path.string());
            files.afterRename = [&c](const std::string& name) {
                if (name == "show.sky") ::raise(c.signal);
            };
            HeadlessOptions options;
            options.outDir = rig.dir.path.string();
            HeadlessBackend backend(parseKeyScript("yshow{enter}"), options);
            Machine machine(backend, files);
            backend.attach(machine);
            try {
                sv::run(rig.state, machine, Step::Save);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.what;

        setDisplay(rig.state, 7, 0x33);
        rig.state.skylineChoice = "2";
        test::run(rig, std::string(c.next).front() == 'y' ? Step::Save : Step::Load);
        auto after = folderOf(rig);
        after.erase("other.fir");
        const auto expected = c.signal == SIGTERM ? saved
                              : c.earlier         ? earlierPair()
                                                  : std::map<std::string, std::string>{};
        EXPECT_EQ(after, expected) << c.what;
        if (std::string(c.next).front() != 'y') {
            EXPECT_EQ(rig.state.toolNumber[1], c.signal == SIGTERM ? 5 : 2) << c.what;
            EXPECT_EQ(rig.state.images.slot(37)[100], c.signal == SIGTERM ? 0x22 : 0x11) << c.what;
        }
    }
}

// Something that is not a file at a display's name (a folder holding a
// file, a link to one, a FIFO) is never replaced or moved away: the save
// fails with the reason, and the folder holds what it held.
TEST(FileFaults, ASaveRefusesToReplaceWhatIsNotAFile) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> plant;
        const char* error;
    };
    auto folder = [](const std::filesystem::path& at) {
        std::filesystem::create_directory(at);
        std::ofstream(at / "mine.txt") << "a file of the user's";
    };
    for (const Case& c : {
             Case{"a folder at the picture's name", folder, "cannot save m.sky: a folder is in its place"},
             Case{"a link to a folder at the picture's name",
                  [&](const auto& at) {
                      folder(at.parent_path() / "real");
                      std::filesystem::create_directory_symlink("real", at);
                  },
                  "cannot save m.sky: a folder is in its place"},
             Case{"a FIFO at the picture's name", [](const auto& at) { ::mkfifo(at.c_str(), 0600); },
                  "cannot save m.sky: something that is not a file is in its place"},
         }) {
        test::TempDir shots;
        HeadlessOptions options;
        options.outDir = shots.path.string();
        Rig rig("ym{enter}{shot error}x{shot after}", options);
        c.plant(rig.dir.path / "m.sky");
        setDisplay(rig.state, 5, 0x22);
        const auto before = folderOf(rig);
        test::run(rig, Step::Save);
        EXPECT_NE(test::readAll(shots.file("error.txt")).find("***** ERROR *****"), std::string::npos) << c.what;
        EXPECT_EQ(rig.errors(), "starvello: " + std::string(c.error) + "\n") << c.what;
        EXPECT_EQ(folderOf(rig), before) << c.what << ": the folder is as it was, nothing hidden is left";
        for (const auto& mine : {rig.dir.path / "m.sky" / "mine.txt", rig.dir.path / "real" / "mine.txt"})
            if (std::filesystem::exists(mine)) {
                EXPECT_EQ(test::readAll(mine.string()), "a file of the user's");
            }
    }
}

// The displays' folder deleted while the program runs: the load screen says
// so instead of listing no displays.
TEST(FileFaults, TheLoadScreenSaysWhenTheFolderIsGone) {
    test::TempDir shots;
    HeadlessOptions options;
    options.outDir = shots.path.string();
    Rig rig("{shot list}show{enter}{shot error}x", options);
    std::ofstream(rig.dir.file("show.fir")) << " 0 1 0 \r\n";
    std::filesystem::remove_all(rig.dir.path);
    test::run(rig, Step::Load);
    const std::string list = test::readAll(shots.file("list.txt"));
    EXPECT_NE(list.find("The folder of displays is gone."), std::string::npos) << list;
    EXPECT_EQ(list.find("No saved displays."), std::string::npos) << list;
    EXPECT_NE(test::readAll(shots.file("error.txt")).find("***** ERROR *****"), std::string::npos);
}

}  // namespace
}  // namespace sv
