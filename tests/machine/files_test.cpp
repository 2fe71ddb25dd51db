// The files seam as the program uses it: through the machine, on a real folder.
#include "machine/memory_image.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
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

// Temporary files of writers that have gone are cleared by the next read or
// write in the folder; those of a running writer, and other hidden files,
// stay.
TEST(Files, TemporaryFilesOfGoneWritersAreClearedByTheNextReadOrWrite) {
    // A process number no process has: one that ran and ended.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = ".starvello-" + std::to_string(gone) + "-AbCd1234";
    const std::string live = ".starvello-" + std::to_string(::getppid()) + "-AbCd1234";
    for (bool byWrite : {false, true}) {
        Rig rig;
        for (const std::string& name : {stale, stale + ".pair", live, std::string(".starvello-notes")})
            std::ofstream(rig.dir.file(name)) << "x";
        std::ofstream(rig.dir.file("show.fir")) << "x";
        if (byWrite)
            rig.machine->writeFile("other.fir", "y");
        else
            rig.machine->readFile("show.fir", 100);
        EXPECT_FALSE(std::filesystem::exists(rig.dir.file(stale))) << byWrite;
        EXPECT_FALSE(std::filesystem::exists(rig.dir.file(stale + ".pair"))) << byWrite;
        EXPECT_TRUE(std::filesystem::exists(rig.dir.file(live))) << byWrite;
        EXPECT_TRUE(std::filesystem::exists(rig.dir.file(".starvello-notes"))) << byWrite;
    }
}

TEST(Files, FailuresCarryTheSystemsReason) {
    test::TempDir dir;
    DiskFiles files(dir.path.string());
    EXPECT_FALSE(files.read("gone.fir", 100));
    EXPECT_TRUE(files.lastFailure().missing);
    std::filesystem::create_directory(dir.path / "taken.fir");
    EXPECT_FALSE(files.write("taken.fir", "x"));
    EXPECT_EQ(files.lastFailure().reason, "Is a directory");
    EXPECT_FALSE(files.lastFailure().missing);
    EXPECT_FALSE(files.write("sub/x.fir", "x"));
    EXPECT_EQ(files.lastFailure().reason, "not a name a file can have here");
    DiskFiles nowhere((dir.path / "no-such-folder").string());
    EXPECT_FALSE(nowhere.write("show.fir", "x"));
    EXPECT_EQ(nowhere.lastFailure().reason, "No such file or directory");
}

}  // namespace
}  // namespace sv
