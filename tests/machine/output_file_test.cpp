// The run's outputs: a whole file at the name or none, never a write
// through whatever was planted there; devices written where they are; the
// debris of writers that are gone cleared, a live writer's kept.
#include "machine/output_file.h"

#include "tests/support/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace sv {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, closed at the end of the statement, so the text can be read back as
// soon as this returns. It writes through links, which is fine for planting files.
void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The names in `dir`, sorted.
std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // A directory iterator has no fixed order; without the sort the comparisons below would depend
    // on the file system.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(OutputFile, WhateverStandsAtTheNameIsReplacedNeverWrittenThrough) {
    struct Case {
        const char* what;
        // Puts something at the output's name before it is opened. The victim is the file a link
        // there may lead to, and its text must survive.
        std::function<void(const std::string& name, const std::string& victim)> plant;
    };
    // A hard link shares the victim's data without being a symlink, so truncating the name would
    // empty the victim too. The dangling link's folder does not exist, so following it could not
    // create a file.
    const Case cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}},
        {"an earlier file", [](const std::string& name, const std::string&) { put(name, "earlier, and longer"); }},
        {"a link", [](const std::string& name, const std::string& victim) { fs::create_symlink(victim, name); }},
        {"a hard link", [](const std::string& name, const std::string& victim) { fs::create_hard_link(victim, name); }},
        {"a dangling link", [](const std::string& name, const std::string&) { fs::create_symlink("nowhere/x", name); }},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string name = dir.file("out.txt"), victim = dir.file("victim.txt");
        put(victim, "precious");
        c.plant(name, victim);
        OutputFile out;
        ASSERT_EQ(out.open(name), "") << c.what;
        // Not in place means that the text goes to a temporary, which takes the name only in
        // finish.
        EXPECT_FALSE(out.inPlace()) << c.what;
        EXPECT_TRUE(out.write("new"));
        EXPECT_EQ(out.finish(), "") << c.what;
        EXPECT_FALSE(fs::is_symlink(name)) << c.what;
        EXPECT_EQ(test::readAll(name), "new") << c.what;
        EXPECT_EQ(test::readAll(victim), "precious") << c.what;
        // The exact listing also shows that no temporary is left behind.
        EXPECT_EQ(names(dir.path), (std::vector<std::string>{"out.txt", "victim.txt"})) << c.what;
    }
}

TEST(OutputFile, AnUnfinishedOrFailedOutputLeavesTheNameAsItWas) {
    test::TempDir dir;
    const std::string name = dir.file("out.txt");
    put(name, "earlier");
    {
        // The inner scope destroys the output without finish, which must drop the half-written
        // text and leave the earlier file.
        OutputFile out;
        ASSERT_EQ(out.open(name), "");
        out.write("half");
    }
    EXPECT_EQ(test::readAll(name), "earlier");
    // A folder at the name: the rename fails, and the temporary goes.
    fs::create_directory(dir.file("folder"));
    OutputFile out;
    // Opening succeeds even with a folder at the name; the failure shows only in finish.
    ASSERT_EQ(out.open(dir.file("folder")), "");
    out.write("x");
    EXPECT_NE(out.finish(), "");
    EXPECT_EQ(names(dir.path), (std::vector<std::string>{"folder", "out.txt"}));
}

TEST(OutputFile, DevicesPipesAndDescriptorsAreWrittenWhereTheyAre) {
    test::TempDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO needs a reader before a writer can open it without blocking, and O_NONBLOCK lets this
    // reader open before there is a writer.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // /dev/fd/N names the pipe's open write end, so an output can go to a descriptor that was
    // handed over.
    for (const std::string& name : {std::string("/dev/null"), fifo, "/dev/fd/" + std::to_string(fds[1])}) {
        OutputFile out;
        ASSERT_EQ(out.open(name), "") << name;
        EXPECT_TRUE(out.inPlace()) << name;
        EXPECT_TRUE(out.write("line\n"));
        EXPECT_EQ(out.finish(), "") << name;
    }
    char got[16] = {};
    // Five bytes are "line\n". The data outlives the writer because the read ends are still open.
    EXPECT_EQ(read(reader, got, sizeof got), 5);
    EXPECT_EQ(read(fds[0], got, sizeof got), 5);
    // A rename onto these names would have left plain files in their place.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    close(reader);
    close(fds[0]);
    close(fds[1]);
    // A device that fails: the reason, and the device left as it is.
    OutputFile full;
    // /dev/full opens normally and fails each write for lack of space, so the error must have
    // reached the caller by finish.
    ASSERT_EQ(full.open("/dev/full"), "");
    full.write("x");
    EXPECT_NE(full.finish(), "");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(OutputFile, TheDebrisOfGoneWritersIsClearedAndALiveWritersIsKept) {
    test::TempDir dir;
    const std::string video = dir.file("v.mp4");
    // Leftovers have the output's name, a tag and .part. One is a file, the other a folder with
    // files in it, which must go with its contents.
    put(dir.file("v.mp4.Ab12Cd.part"), "gone");
    fs::create_directory(dir.file("v.mp4.4242-0.part"));
    put(dir.file("v.mp4.4242-0.part/0.mkv"), "gone");
    put(dir.file("v.mp4.4242-0.part/0.mkv.err"), "gone");
    // Near misses that must stay: tags of another form, the leftover of another output, and the
    // video itself.
    for (const char* kept : {"v.mp4.backup1.part", "v.mp4.-1.part", "w.mp4.Ab12Cd.part", "v.mp4"})
        put(dir.file(kept), "");
    OutputFile live;
    ASSERT_EQ(live.open(video), "");
    // The temporary's name is not known beforehand, so it is asked for.
    const std::string livePart = fs::path(live.writing()).filename().string();
    // The returned descriptor holds the folder's lock and must stay open until the clearing is
    // done, or the folder would count as abandoned.
    const int folderLock = [&] {
        fs::create_directory(dir.file("v.mp4.4343-0.part"));
        return lockFolder(dir.file("v.mp4.4343-0.part"));
    }();
    ASSERT_GE(folderLock, 0);
    clearDebrisOf(video);
    std::vector<std::string> want{"v.mp4",  "v.mp4.-1.part",    "v.mp4.4343-0.part", "v.mp4.backup1.part",
                                  livePart, "w.mp4.Ab12Cd.part"};
    // The live temporary's tag differs from run to run, and so does its place in the order.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names(dir.path), want);
    close(folderLock);
    // The live output can still take its name, so its temporary was left usable.
    EXPECT_EQ(live.finish(), "");
}

}  // namespace
}  // namespace sv
