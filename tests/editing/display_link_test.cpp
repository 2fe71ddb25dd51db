// Display links: round trips, the sizes of real displays' links, the frozen
// links of every issued version, and the bad links, each refused with a
// reason.
#include "editing/display_link.h"

#include "editing/display_file_format.h"
#include "editing/display_files.h"
#include "machine/deflate.h"
#include "show/scene.h"
#include "show/steps.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <random>

namespace sv {
namespace {

// Reads one saved display from a fixture folder. A read that fails is recorded with EXPECT, since
// the ASSERT macros cannot be used in a function that returns a value, and an empty display is
// handed back, so the caller runs on and may report further mismatches that stem from the first
// one.
SavedDisplay readFixture(const std::string& folder, const std::string& name) {
    DiskFiles files(test::testFile(folder));
    std::string why;
    auto saved = readDisplay(files, name, &why);
    EXPECT_TRUE(saved) << name << ": " << why;
    return saved.value_or(SavedDisplay{});
}

// Fifty routines as people build them, with fifteen songs.
DisplayFile demoOverAndOver() {
    State demo;
    loadCatalogues(demo);
    test::Rig rig;
    demoSetup(demo, *rig.machine);
    DisplayFile d;
    // The demo's tables are read from index 1, and only entries 1 to 20 are used. With 50 routines
    // that is two full passes and then entries 1 to 10 again, so the routine list repeats itself
    // and gives the compressor long matches.
    for (int k = 0; k < MaxRoutines; ++k)
        d.routines.push_back({demo.toolNumber[k % 20 + 1], demo.repeatCount[k % 20 + 1]});
    for (int k = 0; k < MaxSongs; ++k) d.songs.push_back(static_cast<std::int16_t>(k % SongCount + 1));
    d.skyline = "2";
    return d;
}

DisplayFile everyToolInTurn() {
    State catalogue;
    loadCatalogues(catalogue);
    DisplayFile d;
    for (int k = 0; k < MaxRoutines; ++k) {
        const int tool = k % ToolCount + 1;
        // The product is taken before the remainder, so a repeating tool gets 20 + (k * 7) % 11,
        // which stays within 20 to 30: k = 1 gives 27, k = 2 gives 23, k = 3 gives 30. A tool that
        // does not repeat must have a count of 1.
        d.routines.push_back({static_cast<std::int16_t>(tool),
                              static_cast<std::int16_t>(catalogue.tool(tool).repeats ? 20 + k * 7 % 11 : 1)});
    }
    // Steps through the songs three at a time, wrapping at SongCount; the + 1 keeps the numbers
    // 1-based.
    for (int k = 0; k < MaxSongs; ++k) d.songs.push_back(static_cast<std::int16_t>(k * 3 % SongCount + 1));
    d.skyline = "1";
    return d;
}

DisplayFile randomPicks(unsigned seed) {
    State catalogue;
    loadCatalogues(catalogue);
    // The standard fixes the numbers mt19937 gives for a seed, and a plain remainder is used
    // instead of a library distribution, whose results may differ between implementations. The
    // same seed therefore gives the same display, and the same link length, everywhere.
    std::mt19937 random(seed);
    DisplayFile d;
    for (int k = 0; k < MaxRoutines; ++k) {
        const int tool = static_cast<int>(random() % ToolCount) + 1;
        // A tool that does not repeat draws no second number, so adding or moving a draw here
        // shifts all the picks after it.
        const int repeat = catalogue.tool(tool).repeats ? static_cast<int>(random() % MaxRepeat) + 1 : 1;
        d.routines.push_back({static_cast<std::int16_t>(tool), static_cast<std::int16_t>(repeat)});
    }
    for (int k = 0; k < MaxSongs; ++k) d.songs.push_back(static_cast<std::int16_t>(random() % SongCount + 1));
    d.skyline = "3";
    return d;
}

// Stock skyline `choice` drawn by the scene and captured as the skyline
// editor captures a drawing: the picture a user who redrew it would save.
std::vector<std::uint8_t> stockSkylineAsPicture(const std::string& choice) {
    test::Rig rig;
    // The choice has to be set before sceneSetup, which draws the skyline that the capture below
    // picks up.
    rig.state.skylineChoice = choice;
    sceneSetup(rig.state, *rig.machine);
    auto slot = rig.state.images.slot(Slot::UserSkyline);
    rig.machine->capture(0, bank::UserSkylineTop, 319, 199, slot, slotNumber(Slot::UserSkyline));
    // Copies out just the leading bytes that are saved for a user skyline. The result is a vector
    // of its own because the rig ends with this function.
    return {slot.begin(), slot.begin() + static_cast<std::ptrdiff_t>(bank::UserSkylineSavedBytes)};
}

// A link for any canonical bytes, even ones no display gives.
std::string linkOf(const std::vector<std::uint8_t>& bytes) {
    // Builds the link by hand instead of through displayLink. The checksum is taken over the bytes
    // before compression and appended high byte first, so 0x12345678 goes out as 12 34 56 78. As
    // stream and checksum are both right, a link made here can only be refused for what its bytes
    // say.
    auto stream = deflate(bytes);
    const std::uint32_t crc = crc32(bytes);
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(crc >> shift));
    return std::string(LinkTag) + encodeBase64Url(stream);
}

void expectSame(const SavedDisplay& a, const SavedDisplay& b) {
    EXPECT_EQ(a.display, b.display);
    EXPECT_EQ(a.sky, b.sky);
}

TEST(DisplayLink, DisplaysComeBackExactlyAndZlibReadsTheStream) {
    const SavedDisplay displays[] = {
        readFixture("fixtures/links", "drawn_skyline_v1"),  // skyline 4, with the editor's picture
        readFixture("fixtures", "display_lf_odd_values"),
        {demoOverAndOver(), {}},
        {DisplayFile{}, {}},  // nothing at all: a display saved before any skyline was chosen
    };
    for (const auto& display : displays) {
        const std::string link = displayLink(display);
        std::string why;
        // A whole page address is passed in, so the reader has to find the link after the #.
        const auto back = readDisplayLink("http://127.0.0.1:8000/#" + link, &why);
        ASSERT_TRUE(back) << why;
        expectSame(*back, display);
        // Encoding what was decoded must give the same text again: one display, one link.
        EXPECT_EQ(displayLink(*back), link);

        auto stream = decodeBase64Url(std::string_view(link).substr(LinkTag.size()));
        ASSERT_TRUE(stream);
        const auto canonical = canonicalDisplayBytes(display);
        // The 16 spare bytes let a stream that yields too much show up as a wrong length in the
        // final comparison instead of merely running out of room.
        std::vector<std::uint8_t> out(canonical.size() + 16);
        z_stream z{};
        // Negative window bits tell zlib to expect raw deflate data with no header or trailer of
        // its own, with a window of 2 to the 15th bytes.
        ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
        z.next_in = stream->data();
        // The last four bytes are the checksum and not part of the deflate stream.
        z.avail_in = static_cast<uInt>(stream->size() - 4);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(::inflate(&z, Z_FINISH), Z_STREAM_END);
        // Nothing may be left over: the stream has to end exactly where the checksum begins.
        EXPECT_EQ(z.avail_in, 0u);
        out.resize(z.total_out);
        inflateEnd(&z);
        EXPECT_EQ(out, canonical);
    }
}

TEST(DisplayLink, RealDisplaysFitAChatMessage) {
    // Fifty routines and fifteen songs over a stock skyline: at most 200.
    const std::pair<std::string, DisplayFile> stock[] = {
        {"the demo's routines over and over", demoOverAndOver()},
        {"every tool in turn", everyToolInTurn()},
        {"random picks", randomPicks(1)},
        {"other random picks", randomPicks(2)},
    };
    for (const auto& [what, display] : stock) {
        const auto length = displayLink({display, {}}).size();
        std::cout << "[ size ] 50 routines, 15 songs, " << what << ": " << length << " characters\n";
        EXPECT_LE(length, 200u) << what;
    }
    // The same routines over each stock skyline redrawn as a user picture,
    // and over the editor's picture: at most 1,000.
    DisplayFile drawn = everyToolInTurn();
    // The picture belongs to skyline 4, so the choice must change from the stock "1" before a
    // picture is attached.
    drawn.skyline = "4";
    const std::pair<std::string, std::vector<std::uint8_t>> pictures[] = {
        {"New York City redrawn", stockSkylineAsPicture("1")},
        {"San Antonio redrawn", stockSkylineAsPicture("2")},
        {"San Francisco redrawn", stockSkylineAsPicture("3")},
        {"the editor's drawing", readFixture("fixtures/links", "drawn_skyline_v1").sky},
    };
    for (const auto& [what, picture] : pictures) {
        const SavedDisplay display{drawn, picture};
        const std::string link = displayLink(display);
        std::cout << "[ size ] 50 routines, 15 songs, " << what << ": " << link.size() << " characters\n";
        EXPECT_LE(link.size(), 1000u) << what;
        const auto back = readDisplayLink(link);
        ASSERT_TRUE(back) << what;
        expectSame(*back, display);
    }
    // Noise does not compress, and still makes a link that reads back.
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(bank::UserSkylineSavedBytes);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    const SavedDisplay noisy{drawn, noise};
    const std::string link = displayLink(noisy);
    std::cout << "[ size ] 50 routines, 15 songs, a picture of noise: " << link.size() << " characters\n";
    // Passing ChatLinkCharacters does not stop a link from being made or read. The lower bound
    // proves that this picture really does go past it.
    EXPECT_GT(link.size(), ChatLinkCharacters);
    EXPECT_LE(link.size(), MaxLinkCharacters);
    const auto back = readDisplayLink(link);
    ASSERT_TRUE(back);
    expectSame(*back, noisy);
}

// tests/fixtures/links/NAME.link holds a link of an issued version, and
// NAME.fir (with NAME.sky for skyline 4) the display it must give. These
// files are never regenerated: a new version adds links of its own.
TEST(DisplayLink, FrozenLinksOfEveryVersionDecode) {
    const auto folder = std::filesystem::path(test::testFile("fixtures/links"));
    // Counted so that an empty folder, or one whose links were lost, cannot pass by running the
    // loop zero times.
    int links = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".link") continue;
        ++links;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        // A line end that closes the file is not part of the link and would spoil both the
        // decoding and the exact comparison below, so it is stripped first.
        std::string text = test::readAll(entry.path().string());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::string why;
        const auto decoded = readDisplayLink(text, &why);
        ASSERT_TRUE(decoded) << why;
        expectSame(*decoded, readFixture("fixtures/links", name));
        // Version 1 is what the program writes today, byte for byte.
        if (text.substr(0, LinkTag.size()) == LinkTag) {
            // This also pins the compressor: a change to deflate that still decodes correctly but
            // packs differently fails here.
            EXPECT_EQ(displayLink(*decoded), text);
        }
    }
    EXPECT_GE(links, 3);
}

TEST(DisplayLink, BadLinksAreRefusedWithAReason) {
    const std::string good = displayLink(readFixture("fixtures/links", "drawn_skyline_v1"));
    std::string fileReason51, fileReasonBlank;
    {
        // The file reader's own reasons are collected first, so that the table below can demand
        // the same words from the link reader.
        DiskFiles files(test::testFile("fixtures"));
        EXPECT_FALSE(readDisplay(files, "display_51_routines", &fileReason51));
    }
    SavedDisplay many{everyToolInTurn(), {}};
    many.display.routines.push_back({1, 1});
    SavedDisplay songs{everyToolInTurn(), {}};
    songs.display.songs.push_back(1);
    SavedDisplay blank{everyToolInTurn(), {}};
    blank.display.skyline = "a b";
    {
        DiskFiles files(test::testFile("fixtures"));
        test::TempDir dir;
        DiskFiles scratch(dir.path.string());
        // In the file the blank inside "a b" splits the choice into two fields, which is why the
        // file reader refuses it.
        scratch.write("blank.fir", writeDisplayFile(blank.display));
        EXPECT_FALSE(readDisplay(scratch, "blank", &fileReasonBlank));
    }
    auto canonical = canonicalDisplayBytes({everyToolInTurn(), {}});
    auto withTrailing = canonical;
    withTrailing.push_back(0);
    auto longVarint = canonical;  // the routine count 50 as two bytes
    // 50 is 0x32, and with the continuation bit it becomes 0xB2. The zero byte put after it adds
    // nothing, so the count still reads as 50 but takes two bytes where one would do.
    longVarint[0] = 50 | 0x80;
    longVarint.insert(longVarint.begin() + 1, 0);
    SavedDisplay pictured{everyToolInTurn(), std::vector<std::uint8_t>(bank::UserSkylineSavedBytes, 0)};
    pictured.display.skyline = "4";
    auto noPicture = canonicalDisplayBytes(pictured);
    // Drops the last 100 bytes before linkOf computes the checksum, so the checksum matches the
    // shortened bytes and cannot be what gives the link away.
    noPicture.resize(noPicture.size() - 100);
    auto edited = good;
    // Swaps the middle character for a different one that is still in the alphabet, so neither the
    // length nor the character check can catch it.
    edited[good.size() / 2] = edited[good.size() / 2] == 'A' ? 'B' : 'A';

    const std::string cut = "it is cut short", changed = "it was changed or damaged on the way";
    // Each case pairs a link with the exact words of its refusal. The bomb is 20000 zero bytes,
    // which compress to a short link, so the length check lets it through and it is caught on
    // inflating.
    const struct {
        std::string what, link, reason;
    } cases[] = {
        {"nothing", "", "the link holds no display"},
        {"a page with nothing after the #", "http://127.0.0.1:8000/#", "the link holds no display"},
        {"no tag", "hello", "it is not a STARVELLO display link"},
        {"a newer version", "2." + good.substr(2),
         "it was made by a newer STARVELLO (link version 2; this one reads version 1)"},
        {"a much newer version", "#12.AAAA",
         "it was made by a newer STARVELLO (link version 12; this one reads version 1)"},
        {"cut by one character", good.substr(0, good.size() - 1), cut},
        {"cut by five characters", good.substr(0, good.size() - 5), cut},
        {"cut in half", good.substr(0, good.size() / 2), cut},
        {"only the tag", "1.", cut},
        {"a character edited", edited, changed},
        {"a character base64url does not have", good.substr(0, 10) + "+" + good.substr(11),
         "it has characters no display link has: " + changed},
        {"longer than any link", "1." + std::string(MaxLinkCharacters, 'A'), "it is longer than any display's link"},
        {"a bomb", linkOf(std::vector<std::uint8_t>(20000, 0)), "it inflates to more than any display holds"},
        {"bytes after the display", linkOf(withTrailing), changed},
        {"a number not at its shortest", linkOf(longVarint), changed},
        {"skyline 4 without all of its picture", linkOf(noPicture), changed},
        {"51 routines, as a file is refused", linkOf(canonicalDisplayBytes(many)), fileReason51},
        {"16 songs", linkOf(canonicalDisplayBytes(songs)), "more than 15 songs"},
        {"a skyline choice with a blank, as a file is refused", linkOf(canonicalDisplayBytes(blank)), fileReasonBlank},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(readDisplayLink(c.link, &why));
        EXPECT_EQ(why, c.reason);
    }
    // Pins the words themselves. The table only shows that link and file agree, which two empty
    // reasons would do as well.
    EXPECT_EQ(fileReason51, "more than 50 routines");
    EXPECT_EQ(fileReasonBlank, "line 1 has too many fields");

    // No change of one character makes another display.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const std::string small = displayLink({demoOverAndOver(), {}});
    // Starts after the tag, since a change there is a matter of version. Every later position is
    // tried with the 63 other characters, the last one included, where base64 may leave bits that
    // carry no data.
    for (std::size_t at = LinkTag.size(); at < small.size(); ++at)
        for (char c : alphabet) {
            if (c == small[at]) continue;
            std::string changedLink = small;
            changedLink[at] = c;
            EXPECT_FALSE(readDisplayLink(changedLink)) << "character " << at << " made " << c;
        }
}

TEST(DisplayLink, TheLinksDisplayStandsInFrontOfTheFolder) {
    test::TempDir dir;
    DiskFiles folder(dir.path.string());
    ASSERT_TRUE(folder.write("other.fir", writeDisplayFile(everyToolInTurn())));
    const SavedDisplay shared = readFixture("fixtures/links", "drawn_skyline_v1");
    LinkedDisplayFiles files(folder, "link", shared);
    // link.fir is listed although only other.fir is on disk.
    EXPECT_EQ(files.list("*.fir"), (std::vector<std::string>{"link.fir", "other.fir"}));
    // A folder that cannot be listed is not hidden behind the link's display.
    DiskFiles missingFolder(dir.file("gone"));
    LinkedDisplayFiles gone(missingFolder, "link", shared);
    EXPECT_FALSE(gone.list("*.fir"));
    // The folder's own failure must come through unchanged.
    EXPECT_EQ(gone.lastFailure().reason, missingFolder.lastFailure().reason);
    const auto read = readDisplay(files, "link");
    ASSERT_TRUE(read);
    expectSame(*read, shared);
    // A name other than the link's is looked up in the folder underneath.
    ASSERT_TRUE(readDisplay(files, "other"));
    // A save goes to the folder; the link's files are not written there.
    ASSERT_TRUE(files.write("kept.fir", writeDisplayFile(shared.display)));
    EXPECT_TRUE(std::filesystem::exists(dir.path / "kept.fir"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "link.fir"));
    EXPECT_FALSE(files.read("missing.fir", 100));
    // Read straight after the failed read, whose outcome it describes: a file found in neither
    // place is reported as missing.
    EXPECT_TRUE(files.lastFailure().missing);
}

}  // namespace
}  // namespace sv
