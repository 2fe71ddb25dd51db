// Loading a bank file into the image area: whatever the file holds, nothing is
// written past slot 37, and a bad file fails without touching the area.
#include "machine/memory_image.h"
#include "shell/state.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sv {
namespace {

constexpr std::uint8_t Sentinel = 0xA5;

void writeRaw(test::Rig& rig, const std::string& bytes) {
    std::ofstream(rig.dir.file("GLIMMIX.bin"), std::ios::binary) << bytes;
}

std::string payloadFile(std::size_t bytes, std::uint8_t fill) {
    return encodeMemoryImage(std::vector<std::uint8_t>(bytes, fill));
}

// A fresh area whose every byte is the sentinel, so any write shows.
State sentinelState() {
    State s;
    std::fill(s.images.all().begin(), s.images.all().end(), Sentinel);
    return s;
}

bool allAre(std::span<const std::uint8_t> bytes, std::uint8_t v) {
    return std::all_of(bytes.begin(), bytes.end(), [v](std::uint8_t b) { return b == v; });
}

TEST(BankLoading, GoodFilesFillAsManySlotsAsTheyHoldAndNeverTheSnapshot) {
    struct Case {
        std::size_t payload;
        std::size_t copied;
    };
    // Short, exactly slots 1-36, slots 1-37.
    for (Case c : {Case{1000, 1000}, Case{ImageArea::BankBytes, ImageArea::BankBytes},
                   Case{ImageArea::SnapshotOffset, ImageArea::SnapshotOffset}}) {
        SCOPED_TRACE(c.payload);
        test::Rig rig;
        State s = sentinelState();
        writeRaw(rig, payloadFile(c.payload, 0x11));
        EXPECT_EQ(rig.machine->loadMemoryImage("GLIMMIX.bin", s.images.bankArea()), c.copied);
        auto area = s.images.all();
        EXPECT_TRUE(allAre(area.first(c.copied), 0x11));
        EXPECT_TRUE(allAre(area.subspan(c.copied), Sentinel));
    }
}

TEST(BankLoading, MalformedFilesFailAndChangeNothing) {
    std::string good = payloadFile(ImageArea::BankBytes, 0x22);
    std::string wrongMagic = good;
    wrongMagic[0] = 'X';
    std::string lengthTooLong = good;
    lengthTooLong[6] = static_cast<char>(0x70);  // claims more bytes than follow
    std::string cutShort = good.substr(0, good.size() - 100);
    std::string trailingJunk = good + "junk";
    // More than the image area holds: refused unread, the snapshot is never reached.
    std::string longerThanTheArea = payloadFile(ImageArea::SnapshotOffset + 2, 0x22);
    std::string farTooLong = payloadFile(60000, 0x22);
    for (const std::string& file : {std::string(), std::string("\xFD\x00\x00", 3), wrongMagic, lengthTooLong, cutShort,
                                    trailingJunk, std::string("broken"), longerThanTheArea, farTooLong}) {
        SCOPED_TRACE(file.size());
        test::Rig rig;
        State s = sentinelState();
        writeRaw(rig, file);
        EXPECT_THROW(rig.machine->loadMemoryImage("GLIMMIX.bin", s.images.bankArea()), PlatformError);
        EXPECT_TRUE(allAre(s.images.all(), Sentinel));
    }
    // Missing, and 1 GB (sparse, so nothing is written): neither is read.
    for (bool huge : {false, true}) {
        test::Rig rig;
        State s = sentinelState();
        if (huge) {
            writeRaw(rig, good);
            std::filesystem::resize_file(rig.dir.file("GLIMMIX.bin"), 1ull << 30);
        }
        EXPECT_THROW(rig.machine->loadMemoryImage("GLIMMIX.bin", s.images.bankArea()), PlatformError);
        EXPECT_TRUE(allAre(s.images.all(), Sentinel));
    }
}

TEST(BankLoading, ASlotTheFileDoesNotReachDrawsNothing) {
    // The committed bank fills slots 1-36 only: slot 37 stays empty.
    test::Rig rig;
    State s;
    writeRaw(rig, test::readAll(test::bankPath()));
    ASSERT_EQ(rig.machine->loadMemoryImage("GLIMMIX.bin", s.images.bankArea()),
              static_cast<std::size_t>(ImageArea::BankBytes));
    EXPECT_TRUE(allAre(s.images.slot(37), 0));
    rig.machine->graphicsMode();
    rig.machine->put(0, 160, s.images.bank(37), PutMode::Xor);
    const auto px = rig.machine->screen().pixels();
    EXPECT_TRUE(allAre(px, 0));

    // A short file leaves the later slots empty.
    std::string whole = test::readAll(test::bankPath());
    std::string head = whole.substr(7, static_cast<std::size_t>(ImageArea::offset(20)));
    writeRaw(rig, encodeMemoryImage(std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size())));
    State partial;
    rig.machine->loadMemoryImage("GLIMMIX.bin", partial.images.bankArea());
    EXPECT_FALSE(allAre(partial.images.slot(19), 0));
    for (int slot = 20; slot <= 37; ++slot) EXPECT_TRUE(allAre(partial.images.slot(slot), 0)) << slot;
}

TEST(BankLoading, GarbageInTheSlotsIsPutWithoutReadingPastThem) {
    // Every header claims the largest picture there is; the puts stay inside
    // their slot's bytes and the screen, and the area is left as it was.
    for (std::uint8_t fill : {std::uint8_t{0xFF}, std::uint8_t{0x7F}, std::uint8_t{0x01}}) {
        test::Rig rig;
        writeRaw(rig, payloadFile(ImageArea::SnapshotOffset, fill));
        State s;
        rig.machine->loadMemoryImage("GLIMMIX.bin", s.images.bankArea());
        std::vector<std::uint8_t> before(s.images.all().begin(), s.images.all().end());
        rig.machine->graphicsMode();
        for (int slot = 1; slot <= 37; ++slot)
            for (auto [x, y] : {std::pair{0, 0}, std::pair{-40, 150}, std::pair{319, 199}}) {
                rig.machine->put(x, y, s.images.bank(slot), PutMode::Xor);
                rig.machine->put(x, y, s.images.bank(slot), PutMode::Copy);
            }
        EXPECT_TRUE(std::equal(before.begin(), before.end(), s.images.all().begin()));
    }
}

}  // namespace
}  // namespace sv
