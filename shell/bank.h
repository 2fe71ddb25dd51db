// The sprite bank's layout: its slots in the bank's order, what each holds
// and how many bytes it keeps, then the user skyline, and where the pieces
// of the skylines and of the flag go on the screen. The effects, the scene,
// the skyline editor, the display files and the bank's artwork
// (tools/bank_art.cpp) all name slots through this table.
#pragma once

#include <array>
#include <cstddef>

namespace sv {

enum class Slot : int {
    Opening3 = 1,  // the burst opening, largest stage first
    Opening2,
    Opening1,
    LargeA,  // large burst bodies, a pair
    LargeB,
    SmallA,  // small burst bodies, a pair
    SmallB,
    SparkleDot,
    LeftSpark,  // a shower's sparks, a pair
    RightSpark,
    ShowerA,  // shower bodies, a pair
    ShowerB,
    ShowerOpening2,
    ApexCap,  // over a rocket's head at the top of its climb
    StarOpening2,
    StarOpening1,
    ShowerOpening1,
    StarA,  // star bodies, a pair
    StarB,
    SmallStarOpen,
    Sparkle1,
    Sparkle2,
    FlagUpperRight,
    FlagUpperLeft,
    FlagLower,  // put twice, left and right
    SmallBloom,
    NewYork1,  // New York City's five pieces
    NewYork2,
    NewYork3,
    NewYork4,
    NewYork5,
    SanFrancisco1,  // San Francisco's five pieces
    SanFrancisco2,
    SanFrancisco3,
    SanFrancisco4,
    SanFrancisco5,
    UserSkyline,               // drawn in the skyline editor; not in the bank file
    SmallSecond = RightSpark,  // a small burst's second stage
};

constexpr int SlotCount = static_cast<int>(Slot::UserSkyline);
constexpr int slotNumber(Slot s) { return static_cast<int>(s); }

namespace bank {

// Bytes each slot keeps, in bank order (entry 0 unused); each slot starts
// where the one before ends.
constexpr std::array<int, SlotCount + 1> Capacity = {
    0,    1302, 362, 302, 2302, 2302, 1602, 1804, 202, 202, 202, 1402, 1402, 602, 202, 502, 502, 302, 1002,
    1002, 1004, 202, 202, 902,  902,  1164, 362,  802, 252, 152, 352,  502,  852, 202, 502, 152, 302, 3302};

constexpr int capacity(Slot s) { return Capacity[static_cast<std::size_t>(s)]; }
constexpr int offset(int slot) {
    int at = 0;
    for (int s = 1; s < slot; ++s) at += Capacity[static_cast<std::size_t>(s)];
    return at;
}

// What the bank file fills: every slot before the user skyline.
constexpr int FileBytes = offset(slotNumber(Slot::UserSkyline));
// The background snapshot comes right after the last slot.
constexpr int SnapshotOffset = FileBytes + capacity(Slot::UserSkyline);

// The user skyline: screen rows UserSkylineTop to 199, the whole width. A
// .sky file keeps its slot but for the last 2 bytes.
constexpr int UserSkylineTop = 160;
constexpr int UserSkylineRows = 200 - UserSkylineTop;
constexpr std::size_t UserSkylineSavedBytes = static_cast<std::size_t>(capacity(Slot::UserSkyline)) - 2;
// Its capture (4 bytes of header, 80 bytes a row) fits what is saved.
static_assert(4 + UserSkylineRows * 80 <= static_cast<int>(UserSkylineSavedBytes));

// Where a piece's upper-left corner goes on the screen.
struct Corner {
    int x, y;
};

// The skylines' pieces, in the order of their slots.
inline constexpr std::array<Corner, 5> NewYorkCorners = {{{0, 160}, {86, 180}, {150, 192}, {225, 160}, {257, 170}}};
inline constexpr std::array<Corner, 5> SanFranciscoCorners = {
    {{0, 160}, {81, 185}, {140, 175}, {282, 160}, {238, 188}}};

// The flag's pieces around its centre (160, 100); the lower piece goes twice.
constexpr Corner FlagUpperLeftCorner = {96, 58};
constexpr Corner FlagUpperRightCorner = {160, 58};
constexpr Corner FlagLowerLeftCorner = {92, 100};
constexpr Corner FlagLowerRightCorner = {160, 100};

}  // namespace bank
}  // namespace sv
