// Saving and loading displays through their screens, and every failure
// reaching the error screen with nothing lost.
#include "editing/display_file_format.h"
#include "machine/memory_image.h"
#include "tests/editing/editing_helpers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace sv {
namespace {

namespace fs = std::filesystem;
using test::Rig;
using test::rowText;

void writeRaw(const Rig& rig, const std::string& name, std::string_view data) {
    std::ofstream out(rig.dir.file(name), std::ios::binary);
    out << data;
}

std::string fixture(const std::string& name) { return test::readAll(test::testFile("fixtures/" + name)); }

std::vector<std::string> folder(const Rig& rig) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(rig.dir.path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A recognisable user skyline image in slot 37.
void paintSkyline(State& state, int seed) {
    auto slot = state.images.slot(37);
    for (std::size_t i = 0; i < slot.size(); ++i) slot[i] = static_cast<std::uint8_t>(i * 7 + seed);
}

// The example display: routines (1, 1), (9, 20), (13, 1), skyline 4, songs 1, 2.
void exampleDisplay(State& state) {
    state.routineCount = 3;
    state.toolNumber[1] = 1, state.repeatCount[1] = 1;
    state.toolNumber[2] = 9, state.repeatCount[2] = 20;
    state.toolNumber[3] = 13, state.repeatCount[3] = 1;
    state.skylineChoice = "4";
    state.playlistLength = 2;
    state.playlist[1] = 1, state.playlist[2] = 2;
    paintSkyline(state, 1);
}

// Everything a load may change, to compare before and after.
struct Snapshot {
    explicit Snapshot(State& s)
        : routineCount(s.routineCount),
          toolNumber(s.toolNumber),
          repeatCount(s.repeatCount),
          skyline(s.skylineChoice),
          playlist(s.playlist),
          playlistLength(s.playlistLength),
          estimate(s.estimatedRunTime),
          image(s.images.slot(37).begin(), s.images.slot(37).end()) {}
    bool operator==(const Snapshot&) const = default;
    std::int16_t routineCount;
    decltype(State::toolNumber) toolNumber, repeatCount;
    std::string skyline;
    decltype(State::playlist) playlist;
    std::int16_t playlistLength;
    float estimate;
    std::vector<std::uint8_t> image;
};

bool onErrorScreen(const Rig& rig) {
    return dumpText(rig.machine->screen()).find("***** ERROR *****") != std::string::npos;
}

TEST(DisplayFiles, SkylineFourRoundTripRestoresEverything) {
    Rig saving("yshow{enter}");
    exampleDisplay(saving.state);
    test::run(saving, Step::Save);
    EXPECT_EQ(folder(saving), (std::vector<std::string>{"show.fir", "show.sky"}));
    EXPECT_EQ(test::readAll(saving.dir.file("show.fir")), fixture("display_example.fir"));
    const std::string skyFile = test::readAll(saving.dir.file("show.sky"));
    auto sky = decodeMemoryImage(skyFile);
    ASSERT_TRUE(sky);
    ASSERT_EQ(sky->size(), 3300u);
    EXPECT_TRUE(std::equal(sky->begin(), sky->end(), saving.state.images.slot(37).begin()));

    // Start again and load it over a different display.
    Rig loading("show{enter}");
    for (const char* name : {"show.fir", "show.sky"}) fs::copy_file(saving.dir.file(name), loading.dir.file(name));
    for (int k = 1; k <= 50; ++k) loading.state.toolNumber[k] = 5, loading.state.repeatCount[k] = 3;
    loading.state.routineCount = 50;
    loading.state.skylineChoice = "1";
    loading.state.playlistLength = 15;
    loading.state.playlist.fill(7);
    loading.state.estimatedRunTime = 385;
    paintSkyline(loading.state, 99);
    const auto lastTwo =
        std::vector<std::uint8_t>(loading.state.images.slot(37).end() - 2, loading.state.images.slot(37).end());
    test::run(loading, Step::Load);

    const State& s = loading.state;
    EXPECT_EQ(s.routineCount, 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(s.toolNumber[k], saving.state.toolNumber[k]) << k;
        EXPECT_EQ(s.repeatCount[k], saving.state.repeatCount[k]) << k;
    }
    EXPECT_EQ(s.toolNumber[4], 5);  // beyond the loaded count: as it was
    EXPECT_EQ(s.skylineChoice, "4");
    EXPECT_EQ(s.playlistLength, 2);
    EXPECT_EQ(s.playlist[1], 1);
    EXPECT_EQ(s.playlist[2], 2);
    EXPECT_EQ(s.playlist[3], 7);
    EXPECT_FLOAT_EQ(s.estimatedRunTime, 4.8f + 8.8f + 14.0f);
    auto image = loading.state.images.slot(37);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 3300, saving.state.images.slot(37).begin()));
    // The buffer's last two bytes are neither saved nor loaded.
    EXPECT_TRUE(std::equal(lastTwo.begin(), lastTwo.end(), image.end() - 2));
}

TEST(DisplayFiles, OtherSkylinesHaveNoSkyFile) {
    Rig saving("yshow{enter}");
    exampleDisplay(saving.state);
    saving.state.skylineChoice = "2";
    test::run(saving, Step::Save);
    EXPECT_EQ(folder(saving), (std::vector<std::string>{"show.fir"}));

    // A stray show.sky is not read for skyline 2.
    Rig loading("show{enter}");
    fs::copy_file(saving.dir.file("show.fir"), loading.dir.file("show.fir"));
    writeRaw(loading, "show.sky", "not an image");
    paintSkyline(loading.state, 5);
    const Snapshot before(loading.state);
    test::run(loading, Step::Load);
    EXPECT_FALSE(onErrorScreen(loading));
    EXPECT_EQ(loading.state.skylineChoice, "2");
    EXPECT_EQ(Snapshot(loading.state).image, before.image);
}

TEST(DisplayFiles, NameIsUsedAsTypedPlusFir) {
    Rig rig("yshow.fir{enter}");
    exampleDisplay(rig.state);
    rig.state.skylineChoice = "3";
    test::run(rig, Step::Save);
    EXPECT_EQ(folder(rig), (std::vector<std::string>{"show.fir.fir"}));
}

TEST(DisplayFiles, AnsweringNoWritesNothing) {
    for (const char* keys : {"n", "N", "q1{enter}n"}) {
        Rig rig(keys);
        exampleDisplay(rig.state);
        test::run(rig, Step::Save);
        EXPECT_TRUE(folder(rig).empty()) << keys;
        EXPECT_EQ(rig.state.lastKey, "n") << keys;
        EXPECT_EQ(rig.files->writes, 0) << keys;
    }
}

TEST(DisplayFiles, SaveQuestionWaitsForYesOrNo) {
    Rig rig("a1");
    test::run(rig, Step::Save);
    const Screen& s = rig.machine->screen();
    EXPECT_EQ(s.mode(), ScreenMode::Text40);
    EXPECT_EQ(rowText(s, 13), "  Want to save this display now? (y/n)");
    EXPECT_EQ(s.cell(13, 3).fg, 14);
}

TEST(DisplayFiles, SaveAndLoadScreens) {
    struct Case {
        Step step;
        std::string keys;
        std::vector<std::string> rows;
        int inputCol;
    };
    const Case cases[] = {
        {Step::Load,
         "ab",
         {"", "  The files shown below are available.", "", "alpha.fir    beta.FIR", "",
          "    Enter the file you wish to run:", "     ( do not enter an extension )", "", "                ab"},
         17},
        {Step::Save,
         "yab",
         {"", "These Files have been previously saved.", "", "alpha.fir    beta.FIR", "",
          " Enter a file name. Maximum of 8 char.", "    ( do not enter an Extension. )", "", "               ab"},
         16},
    };
    for (const auto& c : cases) {
        Rig rig(c.keys);
        writeRaw(rig, "beta.FIR", "");
        writeRaw(rig, "alpha.fir", "");
        writeRaw(rig, "notes.txt", "");
        test::run(rig, c.step);
        const Screen& s = rig.machine->screen();
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(rowText(s, static_cast<int>(r) + 1), c.rows[r]) << r + 1;
        EXPECT_EQ(s.cell(2, 3).fg, 14);
        EXPECT_EQ(s.cell(4, 1).fg, 12);
        EXPECT_EQ(s.cell(6, 5).fg, 14);
        EXPECT_EQ(s.cell(9, c.inputCol).fg, 12);
    }
}

TEST(DisplayFiles, ListingLaysOutNamesInColumnsOrSaysThereAreNone) {
    Rig none("x");
    test::run(none, Step::Load);
    EXPECT_EQ(rowText(none.machine->screen(), 4), "No saved displays.");
    EXPECT_EQ(rowText(none.machine->screen(), 6), "    Enter the file you wish to run:");

    Rig many("x");
    for (const char* n : {"a.fir", "b.fir", "c.fir", "d.fir", "a-rather-long-name.fir", "e.fir"}) writeRaw(many, n, "");
    test::run(many, Step::Load);
    const Screen& s = many.machine->screen();
    EXPECT_EQ(rowText(s, 4), "a-rather-long-name.fir    a.fir");
    EXPECT_EQ(rowText(s, 5), "b.fir        c.fir        d.fir");
    EXPECT_EQ(rowText(s, 6), "e.fir");
    EXPECT_EQ(rowText(s, 8), "    Enter the file you wish to run:");
}

TEST(DisplayFiles, BackspaceAcrossAWrappedNameErasesWhatItDeletes) {
    // 30 characters from column 17 wrap onto the next row; 7 Backspaces take
    // the 6 there and step back to column 40 of the row above.
    std::string keys = "abcdefghijklmnopqrstuvwxyz0123";
    for (int i = 0; i < 7; ++i) keys += "{bs}";
    Rig rig(keys + "Z{shot typed}{enter}");
    writeRaw(rig, "abcdefghijklmnopqrstuvwZ.fir", " 1 2 0 \r\n 9  20 \r\n");
    test::run(rig, Step::Load);
    std::istringstream typed(test::readAll(rig.dir.file("typed.txt")));
    std::vector<std::string> rows;
    for (std::string row; std::getline(typed, row);) rows.push_back(row.erase(row.find_last_not_of(' ') + 1));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[8], std::string(16, ' ') + "abcdefghijklmnopqrstuvwZ");
    EXPECT_EQ(rows[9], "");
    // The line read is the one on the screen: that display was loaded.
    EXPECT_FALSE(onErrorScreen(rig));
    EXPECT_EQ(rig.state.routineCount, 1);
    EXPECT_EQ(rig.state.toolNumber[1], 9);
}

TEST(DisplayFiles, LoadAcceptsLineFeedsAndKeepsOddValuesAsRead) {
    Rig rig("odd{enter}");
    writeRaw(rig, "odd.fir", fixture("display_lf_odd_values.fir"));
    test::run(rig, Step::Load);
    const State& s = rig.state;
    ASSERT_FALSE(onErrorScreen(rig));
    EXPECT_EQ(s.routineCount, 4);
    EXPECT_EQ(s.skylineChoice, "3");
    const int tools[] = {0, 14, -2, 9}, counts[] = {1, 0, -7, 300};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s.toolNumber[k + 1], tools[k]);
        EXPECT_EQ(s.repeatCount[k + 1], counts[k]);
    }
    EXPECT_EQ(s.playlistLength, 3);
    EXPECT_EQ(s.playlist[1], 0);
    EXPECT_EQ(s.playlist[2], 8);
    EXPECT_EQ(s.playlist[3], 3);
    EXPECT_FLOAT_EQ(s.estimatedRunTime, 8.8f);  // tools without an entry count 0 seconds
}

TEST(DisplayFiles, LoadFailuresChangeNothing) {
    const std::string goodSky = [] {
        std::vector<std::uint8_t> bytes(3300, 0x55);
        return encodeMemoryImage(bytes);
    }();
    const std::string example = fixture("display_example.fir");
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string keys;
        const char* error;      // the reason logged beside the error screen
        const char* grow = "";  // this file is made 1 GB long (sparse: nothing is written)
    };
    const Case cases[] = {
        {"a missing file", {}, "show{enter}", "cannot load show.fir: no such display"},
        {"a truncated file",
         {{"show.fir", fixture("display_truncated.fir")}},
         "show{enter}",
         "cannot load show.fir: file ends early"},
        {"51 routines",
         {{"show.fir", fixture("display_51_routines.fir")}},
         "show{enter}",
         "cannot load show.fir: more than 50 routines"},
        {"16 songs",
         {{"show.fir", " 1 1 16 \r\n 1  1 \r\n" + std::string(16 * 5, ' ') + " \r\n"}},
         "show{enter}",
         "cannot load show.fir: more than 15 songs"},
        {"a negative count",
         {{"show.fir", "-1 1 0 \r\n"}},
         "show{enter}",
         "cannot load show.fir: line 1: negative count"},
        {"a missing .sky",
         {{"show.fir", fixture("display_example.fir")}},
         "show{enter}",
         "cannot load show.fir: its skyline picture show.sky cannot be read: no such file"},
        {"a broken .sky",
         {{"show.fir", fixture("display_example.fir")}, {"show.sky", goodSky.substr(0, 100)}},
         "show{enter}",
         "cannot load show.fir: its skyline picture show.sky cannot be read: not a memory image"},
        {"a name with the extension",
         {{"show.fir", fixture("display_example.fir")}, {"show.sky", goodSky}},
         "show.fir{enter}",
         "cannot load show.fir.fir: no such display"},
        // Names of nothing, even where an earlier version saved such files.
        {"an empty name",
         {{".fir", fixture("display_example.fir")}, {".sky", goodSky}},
         "{enter}",
         "no file name given"},
        {"a name of blanks",
         {{"   .fir", fixture("display_example.fir")}, {"   .sky", goodSky}},
         "   {enter}",
         "no file name given"},
        // A picture that does not fill the skyline would leave part of the
        // earlier one showing.
        {"the empty picture",
         {{"show.fir", example}, {"show.sky", encodeMemoryImage({})}},
         "show{enter}",
         "cannot load show.fir: its skyline picture show.sky holds 0 bytes, not the skyline's 3300"},
        {"a picture a byte short",
         {{"show.fir", example}, {"show.sky", encodeMemoryImage(std::vector<std::uint8_t>(3299, 0x55))}},
         "show{enter}",
         "cannot load show.fir: its skyline picture show.sky holds 3299 bytes, not the skyline's 3300"},
        {"a picture a byte long",
         {{"show.fir", example}, {"show.sky", encodeMemoryImage(std::vector<std::uint8_t>(3301, 0x55))}},
         "show{enter}",
         "cannot load show.fir: its skyline picture show.sky holds 3301 bytes, not the skyline's 3300"},
        // Files larger than their format can hold are refused before they are read.
        {"a .fir longer than any display",
         {{"show.fir", example + std::string(MaxDisplayFileBytes, ' ')}},
         "show{enter}",
         "cannot load show.fir: larger than 4096 bytes"},
        {"a .fir of 1 GB: its first line, then NULs",
         {{"show.fir", " 0 1 0 \r\n"}},
         "show{enter}",
         "cannot load show.fir: larger than 4096 bytes",
         "show.fir"},
        {"a .fir with NULs after its first line",
         {{"show.fir", " 0 1 0 \r\n" + std::string(100, '\0')}},
         "show{enter}",
         "cannot load show.fir: not a text file (it holds NUL bytes)"},
        {"a .sky of 1 GB",
         {{"show.fir", example}, {"show.sky", goodSky}},
         "show{enter}",
         "cannot load show.fir: its skyline picture show.sky cannot be read: larger than 3308 bytes",
         "show.sky"},
    };
    for (const auto& c : cases) {
        Rig rig(c.keys);
        for (const auto& [name, data] : c.files) writeRaw(rig, name, data);
        if (*c.grow) fs::resize_file(rig.dir.file(c.grow), 1ull << 30);
        exampleDisplay(rig.state);
        rig.state.toolNumber[1] = 12;
        rig.state.skylineChoice = "2";
        rig.state.estimatedRunTime = 33;
        const Snapshot before(rig.state);
        const auto filesBefore = folder(rig);
        test::run(rig, Step::Load);
        EXPECT_TRUE(onErrorScreen(rig)) << c.what;
        EXPECT_EQ(rig.errors(), "starvello: " + std::string(c.error) + "\n") << c.what;
        EXPECT_TRUE(Snapshot(rig.state) == before) << c.what;
        EXPECT_EQ(folder(rig), filesBefore) << c.what;
    }
}

TEST(DisplayFiles, ReadFailureReachesTheErrorScreen) {
    Rig rig("show{enter}");
    writeRaw(rig, "show.fir", fixture("display_example.fir"));
    rig.files->failReads = true;
    exampleDisplay(rig.state);
    const Snapshot before(rig.state);
    test::run(rig, Step::Load);
    EXPECT_TRUE(onErrorScreen(rig));
    EXPECT_EQ(rig.errors(), "starvello: cannot load show.fir: Input/output error\n");
    EXPECT_TRUE(Snapshot(rig.state) == before);
}

TEST(DisplayFiles, SaveFailuresKeepTheEarlierFiles) {
    const std::string oldFir = fixture("display_example.fir");
    const std::string oldSky = encodeMemoryImage(std::vector<std::uint8_t>(3300, 0xAA));
    using Files = std::vector<std::pair<std::string, std::string>>;
    const Files earlier = {{"show.fir", oldFir}, {"show.sky", oldSky}};
    struct Case {
        const char* what;
        std::string keys;
        int failWrite;
        bool readOnly;
        Files files;
        const char* error;  // the reason logged beside the error screen
    };
    const Case cases[] = {
        {"a folder that does not exist", "ynodir/show{enter}", 0, false, earlier,
         "cannot save nodir/show.sky: not a name a file can have here"},
        {"a read-only folder", "yshow{enter}", 0, true, earlier, "cannot save show.sky: Permission denied"},
        {"the .sky fails", "yshow{enter}", 1, false, earlier, "cannot save show.sky: No space left on device"},
        {"the .fir fails after the .sky", "yshow{enter}", 2, false, earlier,
         "cannot save show.fir: No space left on device"},
        {"the .fir fails with no earlier .sky",
         "yshow{enter}",
         2,
         false,
         {{"show.fir", oldFir}},
         "cannot save show.fir: No space left on device"},
        // An upper-case picture from another system is another file: the new
        // show.sky goes again and SHOW.SKY stays as it was.
        {"the .fir fails beside an upper-case .SKY",
         "yshow{enter}",
         2,
         false,
         {{"SHOW.SKY", oldSky}},
         "cannot save show.fir: No space left on device"},
        {"an empty name", "y{enter}", 0, false, earlier, "no file name given"},
        {"a name of blanks", "y   {enter}", 0, false, earlier, "no file name given"},
    };
    for (const auto& c : cases) {
        Rig rig(c.keys);
        for (const auto& [name, data] : c.files) writeRaw(rig, name, data);
        const auto filesBefore = folder(rig);
        rig.files->failWriteNumber = c.failWrite;
        rig.files->readOnly = c.readOnly;
        exampleDisplay(rig.state);
        rig.state.routineCount = 2;
        const Snapshot before(rig.state);
        test::run(rig, Step::Save);
        EXPECT_TRUE(onErrorScreen(rig)) << c.what;
        EXPECT_EQ(rig.errors(), "starvello: " + std::string(c.error) + "\n") << c.what;
        EXPECT_EQ(folder(rig), filesBefore) << c.what;
        for (const auto& [name, data] : c.files)
            EXPECT_EQ(test::readAll(rig.dir.file(name)), data) << c.what << ": " << name;
        EXPECT_TRUE(Snapshot(rig.state) == before) << c.what;
    }
}

TEST(DisplayFiles, SaveReplacesAnEarlierDisplay) {
    Rig rig("yshow{enter}");
    writeRaw(rig, "show.fir", " 9 4 0 \r\n");
    writeRaw(rig, "show.sky", "old");
    exampleDisplay(rig.state);
    test::run(rig, Step::Save);
    EXPECT_FALSE(onErrorScreen(rig));
    EXPECT_EQ(test::readAll(rig.dir.file("show.fir")), fixture("display_example.fir"));
    const std::string sky = test::readAll(rig.dir.file("show.sky"));
    EXPECT_TRUE(decodeMemoryImage(sky));
    EXPECT_EQ(folder(rig), (std::vector<std::string>{"show.fir", "show.sky"}));
}

TEST(DisplayFiles, LoadsUpperCaseFilesFromOtherSystems) {
    Rig rig("show{enter}");
    writeRaw(rig, "SHOW.FIR", fixture("display_example.fir"));
    writeRaw(rig, "SHOW.SKY", encodeMemoryImage(std::vector<std::uint8_t>(3300, 0x5A)));
    test::run(rig, Step::Load);
    ASSERT_FALSE(onErrorScreen(rig));
    EXPECT_EQ(rig.state.routineCount, 3);
    EXPECT_EQ(rig.state.skylineChoice, "4");
    EXPECT_EQ(rig.state.images.slot(37)[3299], 0x5A);
}

TEST(DisplayFiles, LoadedDisplayWithoutSongsOpensTheMusicMenuWithItsOwnEstimate) {
    Rig rig("show{enter}y");
    writeRaw(rig, "show.fir", " 3 2 0 \r\n 1  1 \r\n 9  20 \r\n 13  1 \r\n");
    rig.state.estimatedRunTime = 500;  // an earlier display's
    rig.state.playlistLength = 4;
    test::run(rig, Step::Load);
    const std::string screen = dumpText(rig.machine->screen());
    EXPECT_NE(screen.find("The Following are Available"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Your Display Runs 27 Seconds"), std::string::npos) << screen;
}

}  // namespace
}  // namespace sv
