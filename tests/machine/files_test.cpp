// The files seam as the program uses it: through the machine, on a real folder.
#include "editing/display_files.h"
#include "machine/memory_image.h"
#include "shell/sprite_bank.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace sv {
namespace {

using test::Rig;

TEST(Files, LoadTakesImagesUpToTheDestinationAndFailuresThrow) {
    Rig rig;
    Machine& m = *rig.machine;
    m.saveMemoryImage("big.sky", std::vector<std::uint8_t>(11, 7));
    m.saveMemoryImage("fits.sky", std::vector<std::uint8_t>(10, 8));
    m.saveMemoryImage("small.sky", std::vector<std::uint8_t>(4, 9));
    std::vector<std::uint8_t> dest(10, 0);
    EXPECT_THROW(m.loadMemoryImage("big.sky", dest), PlatformError);
    EXPECT_EQ(dest, std::vector<std::uint8_t>(10, 0));
    EXPECT_EQ(m.loadMemoryImage("fits.sky", dest), 10u);
    EXPECT_EQ(dest, std::vector<std::uint8_t>(10, 8));
    EXPECT_EQ(m.loadMemoryImage("small.sky", dest), 4u);
    EXPECT_EQ(dest[3], 9);
    EXPECT_EQ(dest[4], 8);
    EXPECT_THROW(m.loadMemoryImage("missing.sky", dest), PlatformError);
    m.writeFile("junk.sky", "not an image");
    EXPECT_THROW(m.loadMemoryImage("junk.sky", dest), PlatformError);
    EXPECT_THROW(m.readFile("", 100), PlatformError);
    EXPECT_THROW(m.saveMemoryImage("huge.sky", std::vector<std::uint8_t>(MaxMemoryImageBytes + 1)), PlatformError);
    EXPECT_FALSE(std::filesystem::exists(rig.dir.file("huge.sky")));
}

TEST(Files, WritesReplaceWholeFilesAndFailuresLeaveTheOldOne) {
    Rig rig;
    Machine& m = *rig.machine;
    m.writeFile("show.fir", "one");
    m.writeFile("show.fir", "two");
    EXPECT_EQ(m.readFile("show.fir", 100), "two");
    EXPECT_THROW(m.writeFile("no-such-folder/show.fir", "x"), PlatformError);
    EXPECT_EQ(m.readFile("show.fir", 100), "two");
    // No temporary file is left behind.
    EXPECT_EQ(m.listFiles("*.fir"), (std::vector<std::string>{"show.fir"}));
}

TEST(Files, ListingAndOpeningIgnoreLetterCase) {
    Rig rig;
    Machine& m = *rig.machine;
    std::ofstream(rig.dir.file("OLD.FIR")) << "x";
    std::ofstream(rig.dir.file("new.fir")) << "y";
    std::ofstream(rig.dir.file("notes.txt")) << "z";
    std::ofstream(rig.dir.file(".fir")) << "z";
    EXPECT_EQ(m.listFiles("*.fir"), (std::vector<std::string>{"OLD.FIR", "new.fir"}));
    EXPECT_EQ(m.readFile("old.fir", 100), "x");
}

TEST(Files, NamesStayInsideTheFolder) {
    Rig rig;
    Machine& m = *rig.machine;
    for (const char* bad : {"", "../escape.fir", "sub/show.fir", "/tmp/show.fir", ".", ".."}) {
        EXPECT_THROW(m.writeFile(bad, "x"), PlatformError) << bad;
        EXPECT_THROW(m.readFile(bad, 100), PlatformError) << bad;
        EXPECT_FALSE(rig.files->remove(bad)) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(rig.dir.path.parent_path() / "escape.fir"));
    // Any other characters, and long names up to what the file system takes, are used as typed.
    m.writeFile("my show (2).fir", "x");
    EXPECT_EQ(m.readFile("my show (2).fir", 100), "x");
    EXPECT_THROW(m.writeFile(std::string(300, 'n') + ".fir", "x"), PlatformError);
}

// A symlink planted where a save might put its temporary file, pointing at
// a file of the user's elsewhere: the save goes to the display's own file and
// leaves the other file alone.
TEST(Files, ASaveNeverWritesThroughALinkPlantedBesideIt) {
    Rig rig;
    test::TempDir elsewhere;
    const std::string victim = elsewhere.file("precious.txt");
    std::ofstream(victim) << "keep me";
    // The names an earlier version wrote through, and the target itself.
    for (const std::string& planted : {"show.fir.tmp" + std::to_string(::getpid()), std::string("show.fir")})
        std::filesystem::create_symlink(victim, rig.dir.file(planted));
    rig.machine->writeFile("show.fir", "the display");
    EXPECT_EQ(test::readAll(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(rig.dir.file("show.fir")));
    EXPECT_EQ(test::readAll(rig.dir.file("show.fir")), "the display");
}

// The temporary name does not grow with the file's: every name the file
// system takes (255 bytes) can be saved.
TEST(Files, NamesUpToWhatTheFileSystemTakesAreSaved) {
    Rig rig;
    for (std::size_t length : {240u, 244u, 248u, 251u}) {
        const std::string name = std::string(length, 'n') + ".fir";
        EXPECT_NO_THROW(rig.machine->writeFile(name, "x")) << name.size();
        EXPECT_EQ(rig.machine->readFile(name, 100), "x") << name.size();
        const FileData pair[] = {{std::string(length, 'p') + ".sky", "picture"},
                                 {std::string(length, 'p') + ".fir", "y"}};
        EXPECT_NO_THROW(rig.machine->writeFiles(pair)) << name.size();
    }
    EXPECT_THROW(rig.machine->writeFile(std::string(252, 'n') + ".fir", "x"), PlatformError);
}

// Whatever is at the name when it is opened, the read never waits on it and
// never reads more than its limit: a FIFO, a folder or a device is refused,
// and so is a file over the limit (a sparse one, so nothing is written).
TEST(Files, ReadsRefuseAnythingButARegularFileWithinTheLimit) {
    Rig rig;
    ASSERT_EQ(::mkfifo(rig.dir.file("pipe.fir").c_str(), 0600), 0);
    std::filesystem::create_directory(rig.dir.file("folder.fir"));
    std::filesystem::create_symlink("/dev/zero", rig.dir.file("zero.fir"));
    std::filesystem::create_symlink("pipe.fir", rig.dir.file("linked.fir"));
    std::ofstream(rig.dir.file("huge.fir")).close();
    std::filesystem::resize_file(rig.dir.file("huge.fir"), 1ull << 30);
    std::ofstream(rig.dir.file("exact.fir")) << std::string(100, 'x');
    struct Case {
        const char* name;
        const char* reason;
    };
    for (Case c : {Case{"pipe.fir", "not a regular file"}, Case{"linked.fir", "not a regular file"},
                   Case{"folder.fir", "not a regular file"}, Case{"zero.fir", "not a regular file"},
                   Case{"huge.fir", "larger than 100 bytes"}, Case{"missing.fir", "No such file or directory"}}) {
        EXPECT_FALSE(rig.files->read(c.name, 100)) << c.name;
        EXPECT_EQ(rig.files->lastFailure().reason, c.reason) << c.name;
    }
    EXPECT_EQ(rig.files->read("exact.fir", 100), std::string(100, 'x'));
    EXPECT_FALSE(rig.files->read("exact.fir", 99));
}

// The check and the open are one: a name swapped between a file and a FIFO
// while it is read many times never blocks the reader. Run in a child with a
// watchdog, so that a reader that blocks fails the test instead of hanging it.
TEST(Files, ANameSwappedForAFifoNeverBlocksTheReader) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::ofstream(dir.file("real")) << " 0 1 0 \r\n";
    std::filesystem::create_symlink("real", dir.file("show.fir"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            for (int k = 0; !stop; ++k) {
                const std::string link = dir.file("link");
                std::filesystem::path target = k % 2 ? "pipe" : "real";
                std::error_code ec;
                std::filesystem::remove(link, ec);
                std::filesystem::create_symlink(target, link, ec);
                std::filesystem::rename(link, dir.file("show.fir"), ec);
            }
        });
        DiskFiles files(dir.path.string());
        int regular = 0, refused = 0;
        for (int k = 0; k < 20000; ++k) (files.read("show.fir", 100) ? regular : refused)++;
        stop = true;
        swapper.join();
        ::_exit(regular > 0 && refused > 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "the reader blocked on the FIFO" : "the swap was never seen");
}

// A process number no process has: one that ran and ended.
pid_t goneProcess() {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    return gone;
}

// Every name in a folder, hidden ones included, with what it holds (a
// folder: "<folder>", a link: "-> target").
std::map<std::string, std::string> contentsOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string leaf = e.path().filename().string();
        if (e.is_symlink())
            names[leaf] = "-> " + std::filesystem::read_symlink(e.path()).string();
        else if (e.is_directory())
            names[leaf] = "<folder>";
        else if (e.is_regular_file())
            names[leaf] = test::readAll(e.path().string());
        else
            names[leaf] = "<other>";
    }
    return names;
}

// Replaces every "from" in `text` with "to".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

const std::string EarlierPicture = "the earlier picture";
const std::string EarlierDisplay = "the earlier display";

// A save of show.sky and show.fir over an earlier pair, killed (in a child)
// once the picture is in place: what it leaves is a journal of a writer
// that has gone.
void killASaveHalfWay(const std::filesystem::path& folder) {
    std::ofstream(folder / "show.sky") << EarlierPicture;
    std::ofstream(folder / "show.fir") << EarlierDisplay;
    const pid_t child = ::fork();
    if (child == 0) {
        test::FaultyFiles files(folder.string());
        files.afterRename = [](const std::string& name) {
            if (name == "show.sky") ::raise(SIGKILL);
        };
        const FileData pair[] = {{"show.sky", "the new picture"}, {"show.fir", "the new display"}};
        files.writeAll(pair);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
}

std::string journalIn(const std::filesystem::path& folder) {
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".pair") return e.path().filename().string();
    return "";
}

// A journal planted in a folder, by a neighbour or in a downloaded folder of
// displays: a load or a save there touches nothing outside the folder and no
// display's own file, whatever the journal names.
TEST(Files, APlantedJournalTouchesNothingOutsideItsOwnFiles) {
    const std::string stem = ".starvello-" + std::to_string(goneProcess()) + "-AbCd1234";
    const std::string t0 = stem + ".t0", t1 = stem + ".t1", b0 = stem + ".b0";
    auto journal = [](std::initializer_list<std::array<std::string, 3>> entries) {
        std::string text = "starvello write 1\n";
        for (const auto& e : entries)
            for (const std::string& field : e) text += field + '\0';
        return text;
    };
    const std::string out = ".starvello-d/../../outside/keep.txt";
    struct Case {
        const char* what;
        std::string journal;
    };
    for (const Case& c : {
             Case{"a temporary file named by a path out of the folder", journal({{"a.fir", out, ""}})},
             Case{"a temporary file named through a link out of the folder",
                  journal({{"a.fir", ".starvello-L/keep.txt", ""}})},
             Case{"an outside file named as an earlier file to put back",
                  journal({{"a.fir", t0, out}, {"b.fir", t1, ""}})},
             Case{"a display the journal says the write made", journal({{"show.fir", t0, ""}, {"b.fir", t1, ""}})},
             Case{"a file of the folder named as the display's earlier file",
                  journal({{"show.fir", t0, b0}, {"b.fir", t1, ""}})},
         }) {
        for (bool bySave : {false, true}) {
            test::TempDir root;
            const auto pack = root.path / "pack", outside = root.path / "outside";
            std::filesystem::create_directories(pack / ".starvello-d");
            std::filesystem::create_directory(outside);
            std::filesystem::create_directory_symlink("../outside", pack / ".starvello-L");
            std::ofstream(outside / "keep.txt") << "precious";
            std::ofstream(pack / "show.fir") << "the user's display";
            std::ofstream(pack / t1) << "a planted temporary file";
            std::ofstream(pack / b0) << "a planted display";
            std::ofstream(pack / (stem + ".pair"), std::ios::binary) << c.journal;

            DiskFiles files(pack.string());
            if (bySave)
                EXPECT_TRUE(files.write("other.fir", "x")) << c.what;
            else
                readDisplay(files, "show");

            EXPECT_EQ(contentsOf(outside), (std::map<std::string, std::string>{{"keep.txt", "precious"}})) << c.what;
            EXPECT_EQ(test::readAll((pack / "show.fir").string()), "the user's display") << c.what << bySave;
            EXPECT_FALSE(std::filesystem::exists(pack / "a.fir")) << c.what << bySave;
        }
    }
}

// Only a regular file of this user's is a journal: a link, a FIFO or another
// user's file at a journal's name is left as it is; a journal holding only
// its first line (nothing was written) goes.
TEST(Files, OnlyAJournalOfThisUsersIsSettled) {
    const std::string name = ".starvello-" + std::to_string(goneProcess()) + "-AbCd1234.pair";
    const std::string headOnly = "starvello write 1\n";
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& at, const std::filesystem::path& elsewhere)> plant;
        bool stays;
        bool asRootOnly;
    };
    for (const Case& c : {
             Case{"a link to a journal elsewhere",
                  [&](const auto&at, const auto&elsewhere) {
                      std::ofstream(elsewhere / "j") << headOnly;
                      std::filesystem::create_symlink(elsewhere / "j", at);
                  },
                  true, false},
             Case{"a FIFO", [](const auto&at, const auto&) { ::mkfifo(at.c_str(), 0600); }, true, false},
             Case{"another user's journal naming this user's display",
                  [&](const auto&at, const auto&) {
                      const std::string stem = at.stem().string();
                      std::ofstream(at, std::ios::binary) << headOnly << "show.fir" << '\0' << stem << ".t0" << '\0'
                                                          << '\0' << "b.fir" << '\0' << stem << ".t1" << '\0' << '\0';
                      std::ofstream(at.parent_path() / (stem + ".t1")) << "x";
                      for (const auto& theirs : {at, at.parent_path() / (stem + ".t1")})
                          ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
                  },
                  true, true},
             Case{"a journal of this user's holding only its first line",
                  [&](const auto&at, const auto&) { std::ofstream(at) << headOnly; }, false, false},
         }) {
        if (c.asRootOnly && ::geteuid() != 0) continue;
        test::TempDir dir, elsewhere;
        std::ofstream(dir.file("show.fir")) << "the user's display";
        ::chmod(dir.file("show.fir").c_str(), 0600);
        c.plant(dir.path / name, elsewhere.path);
        const auto before = contentsOf(elsewhere.path);
        DiskFiles files(dir.path.string());
        EXPECT_TRUE(files.write("other.fir", "x")) << c.what;
        std::error_code ec;
        EXPECT_EQ(std::filesystem::symlink_status(dir.path / name, ec).type() != std::filesystem::file_type::not_found,
                  c.stays)
            << c.what;
        EXPECT_EQ(contentsOf(elsewhere.path), before) << c.what;
        EXPECT_EQ(test::readAll(dir.file("show.fir")), "the user's display") << c.what;
    }
}

// A writer has gone when nobody holds the lock on its journal, whatever its
// process number says: a writer in another PID namespace has a number this
// one cannot see, and a number can be taken again.
TEST(Files, TheJournalsLockNotItsProcessNumberSaysTheWriterHasGone) {
    for (bool numberGone : {true, false}) {
        test::TempDir dir;
        killASaveHalfWay(dir.path);
        const std::string journal = journalIn(dir.path);
        ASSERT_FALSE(journal.empty());
        // The killed writer's files, renamed to carry a process number that
        // is alive (1), or left with its own (gone).
        if (!numberGone) {
            const std::string from = journal.substr(0, journal.find('-', 11) + 1);
            const std::string to = ".starvello-1-";
            for (const auto& [leaf, text] : contentsOf(dir.path)) {
                if (leaf.rfind(from, 0) != 0) continue;
                std::filesystem::rename(dir.path / leaf, dir.path / replaced(leaf, from, to));
            }
            const std::string moved = replaced(journal, from, to);
            const std::string text = replaced(test::readAll((dir.path / moved).string()), from, to);
            std::ofstream(dir.path / moved, std::ios::binary) << text;
        }
        const auto halfWay = contentsOf(dir.path);
        const int held = numberGone ? ::open((dir.path / journal).c_str(), O_RDWR) : -1;
        if (numberGone) {
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
        }

        DiskFiles files(dir.path.string());
        readDisplay(files, "show");
        if (numberGone) {
            EXPECT_EQ(contentsOf(dir.path), halfWay) << "a journal whose lock is held is a live writer's";
            ::close(held);
            readDisplay(files, "show");
        }
        EXPECT_EQ(contentsOf(dir.path),
                  (std::map<std::string, std::string>{{"show.fir", EarlierDisplay}, {"show.sky", EarlierPicture}}))
            << numberGone;
    }
}

// Reading the sprite bank settles nothing: only a load or a save of a
// display does.
TEST(Files, ReadingTheSpriteBankSettlesNoJournal) {
    Rig rig;
    killASaveHalfWay(rig.dir.path);
    std::filesystem::copy_file(test::bankPath(), rig.dir.file("GLIMMIX.bin"));
    const auto halfWay = contentsOf(rig.dir.path);
    State state;
    const std::string here[] = {"."};
    loadSpriteBank(state, *rig.machine, here);
    EXPECT_EQ(contentsOf(rig.dir.path), halfWay);
}

// Two saves of one display name at once: the second waits for the first, so
// the pair on disk is one save's, never one file of each.
TEST(Files, TwoSavesOfOneNameAtOnceLeaveOneSavesPair) {
    test::TempDir dir;
    int paused[2], resume[2];
    ASSERT_EQ(::pipe(paused), 0);
    ASSERT_EQ(::pipe(resume), 0);
    auto save = [&dir](const char* who, bool pause, int pausedFd, int resumeFd) {
        test::FaultyFiles files(dir.path.string());
        if (pause)
            files.afterRename = [&](const std::string& name) {
                if (name != "saved.sky") return;
                char c = 0;
                if (::write(pausedFd, "p", 1) != 1 || ::read(resumeFd, &c, 1) != 1) ::_exit(3);
            };
        const std::string sky = std::string(who) + "'s picture", fir = std::string(who) + "'s display";
        const FileData pair[] = {{"saved.sky", sky}, {"saved.fir", fir}};
        ::_exit(files.writeAll(pair) ? 0 : 1);
    };
    const pid_t a = ::fork();
    if (a == 0) save("A", true, paused[1], resume[0]);
    char c = 0;
    ASSERT_EQ(::read(paused[0], &c, 1), 1);
    // A is between its renames. B starts, and is given a while to finish
    // before A goes on.
    const pid_t b = ::fork();
    if (b == 0) save("B", false, -1, -1);
    int statusB = 0;
    for (int k = 0; k < 25 && ::waitpid(b, &statusB, WNOHANG) == 0; ++k) ::usleep(20000);
    ASSERT_EQ(::write(resume[1], "r", 1), 1);
    int statusA = 0;
    ::waitpid(a, &statusA, 0);
    ::waitpid(b, &statusB, 0);
    EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0);
    EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0);
    const std::string sky = test::readAll(dir.file("saved.sky")), fir = test::readAll(dir.file("saved.fir"));
    EXPECT_EQ(sky.substr(0, 1), fir.substr(0, 1)) << sky << " with " << fir;
    for (int fd : {paused[0], paused[1], resume[0], resume[1]}) ::close(fd);
}

TEST(Files, FailuresCarryTheSystemsReason) {
    test::TempDir dir;
    DiskFiles files(dir.path.string());
    EXPECT_FALSE(files.read("gone.fir", 100));
    EXPECT_TRUE(files.lastFailure().missing);
    std::filesystem::create_directory(dir.path / "taken.fir");
    EXPECT_FALSE(files.write("taken.fir", "x"));
    EXPECT_EQ(files.lastFailure().reason, "a folder is in its place");
    EXPECT_FALSE(files.lastFailure().missing);
    EXPECT_FALSE(files.write("sub/x.fir", "x"));
    EXPECT_EQ(files.lastFailure().reason, "not a name a file can have here");
    DiskFiles nowhere((dir.path / "no-such-folder").string());
    EXPECT_FALSE(nowhere.write("show.fir", "x"));
    EXPECT_EQ(nowhere.lastFailure().reason, "No such file or directory");
}

}  // namespace
}  // namespace sv
