// Where the sprite bank is looked for: the current folder first, then beside
// the running binary wherever it was installed or unpacked, each place once.
#include "shell/sprite_bank.h"

#include "machine/memory_image.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace sv {
namespace {

// The path is worked out as text, so the binary need not exist on disk. For
// "/opt/x/../y/bin/starvello" the folder is "/opt/x/../y/bin", and normalising cancels "x/.." to
// leave a path under "/opt/y".
std::string besideBinary(const std::string& binary) {
    return (std::filesystem::path(binary).parent_path() / STARVELLO_DATA_FROM_BINARY).lexically_normal().string();
}

TEST(BankLocations, TheCurrentFolderThenBesideTheBinaryThenTheConfiguredFolders) {
    for (const char* binary : {"/usr/bin/starvello", "/tmp/unpacked/usr/bin/starvello", "/opt/x/../y/bin/starvello"}) {
        SCOPED_TRACE(binary);
        std::vector<std::string> places = bankLocations(binary);
        ASSERT_GE(places.size(), 2u);
        EXPECT_EQ(places[0], ".");
        EXPECT_EQ(places[1], besideBinary(binary));
        EXPECT_EQ(places[1].find(".."), std::string::npos);
        EXPECT_NE(std::find(places.begin(), places.end(), STARVELLO_INSTALL_DATA), places.end());
        // Counting every entry in the whole list catches a folder that is reached both from the
        // binary and from the configured paths.
        for (const std::string& p : places) EXPECT_EQ(std::count(places.begin(), places.end(), p), 1) << p;
    }
    // Without a binary to go by (no /proc), the configured folders remain.
    std::vector<std::string> places = bankLocations("");
    // The list still opens with the current folder, so a bank there wins even when the binary's
    // own place is unknown.
    EXPECT_EQ(places.front(), ".");
    EXPECT_EQ(places.back(), STARVELLO_INSTALL_DATA);
}

TEST(BankLocations, ThisProcessLooksBesideItsOwnBinary) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> places = bankLocations();
    ASSERT_GE(places.size(), 2u);
    EXPECT_EQ(places[1], besideBinary(self));
}

// Goes through both ends of the search with one list: first every place fails and the message must
// name them in search order, then a good folder is added at the end.
TEST(BankLocations, ABadBankIsPassedOverAndTheMessageNamesEveryPlace) {
    test::Rig rig;  // its folder holds no bank
    std::string missing = rig.dir.file("missing"), damaged = rig.dir.file("damaged"), good = rig.dir.file("good");
    std::filesystem::create_directory(damaged);
    std::filesystem::create_directory(good);
    std::ofstream(damaged + "/GLIMMIX.bin", std::ios::binary) << "not a memory image";
    std::ofstream(good + "/GLIMMIX.bin", std::ios::binary)
        << encodeMemoryImage(std::vector<std::uint8_t>(ImageArea::BankBytes, 0x5A));

    std::vector<std::string> places{".", missing, damaged};
    State state;
    try {
        loadSpriteBank(state, *rig.machine, places);
        // ADD_FAILURE records the failure without leaving the test, so the second half still runs.
        ADD_FAILURE() << "no bank, yet it loaded";
    } catch (const BankMissing& e) {
        // The "." entry is spelled out as "the current folder"; the other places appear exactly as
        // they were passed in.
        EXPECT_EQ(e.message, "starvello: cannot load the sprite bank GLIMMIX.bin (looked in: the current folder, " +
                                 missing + ", " + damaged + ")");
    }
    // The good folder comes last, so loading succeeds only if the search carries on past a missing
    // folder and a damaged file. The 0x5A read back is the good file's fill byte.
    places.push_back(good);
    loadSpriteBank(state, *rig.machine, places);
    EXPECT_EQ(state.images.bankArea()[0], 0x5A);
}

}  // namespace
}  // namespace sv
