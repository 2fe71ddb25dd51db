// The program state: catalogues, the display program, the playlist, the
// answers, the image area and the fragment queue. One instance for the run,
// passed by reference with the Machine.
#pragma once

#include "machine/machine.h"
#include "shell/bank.h"
#include "shell/catalogue.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sv {

// The display's limits. The lists below that they bound count from 1, as the
// program numbers its routines, songs and slots; entry 0 is unused.
constexpr int MaxRoutines = 50;     // routines in a display program
constexpr int MaxRepeat = 50;       // repeat count of a routine; also the bursts of a multiple effect
constexpr int MaxSongs = 15;        // songs in the playlist
constexpr int FragmentSlots = 150;  // music fragments the queue holds

// The sprite bank's slots back to back (shell/bank.h), then the background
// snapshot.
class ImageArea {
public:
    static constexpr int Slots = SlotCount;
    static constexpr int BankBytes = bank::FileBytes;
    static constexpr int SnapshotOffset = bank::SnapshotOffset;
    static constexpr int SnapshotBytes = 15002;
    static constexpr int SnapshotNominal = 13600;

    ImageArea();
    static int offset(int slot);    // 1 to Slots
    static int capacity(int slot);  // 1 to Slots

    std::span<std::uint8_t> all() { return bytes_; }
    std::span<std::uint8_t> bankArea() { return std::span(bytes_).first(SnapshotOffset); }
    std::span<std::uint8_t> slot(int n);
    std::span<std::uint8_t> slot(Slot s) { return slot(slotNumber(s)); }
    std::span<std::uint8_t> snapshot();
    // The image to put: slot n, or the snapshot.
    ImageRef bank(int n) const;
    ImageRef bank(Slot s) const { return bank(slotNumber(s)); }
    ImageRef snapshotImage() const;

private:
    std::vector<std::uint8_t> bytes_;
};

// The blank line that screens clear part of a row with: 33 blanks. The
// title screen puts it in the state.
inline std::string blankLineText() { return std::string(33, ' '); }

struct State {
    // Catalogues (filled at start-up).
    std::array<Tool, ToolCount + 1> tools{};
    std::array<Song, SongCount + 1> songs{};

    // The display program.
    std::int16_t routineCount = 0;
    std::array<std::int16_t, MaxRoutines + 1> toolNumber{};
    std::array<std::int16_t, MaxRoutines + 1> repeatCount{};
    std::int16_t currentRoutine = 0;
    float estimatedRunTime = 0;
    std::string skylineChoice;

    // The playlist: entries 1 to MaxSongs, and one more that the music menu
    // writes before it refuses a song past the limit.
    std::array<std::int16_t, MaxSongs + 2> playlist{};
    std::int16_t playlistLength = 0;
    std::int16_t chosenSongs = 0;

    // Show settings and menu state.
    std::string musicAnswer;
    std::string continuousAnswer;
    std::string lastKey;
    float delayUnit = 0;
    float calibrationTime = 0;

    // The fragment queue.
    std::array<std::string, FragmentSlots + 1> fragments{};
    std::int16_t fillCount = 0;
    std::int16_t playPosition = 0;

    // Burst position list of the multiple effects.
    std::array<std::int16_t, MaxRepeat + 1> burstX{};
    std::array<std::int16_t, MaxRepeat + 1> burstY{};

    std::string blankLine;
    ImageArea images;

    // Tool table lookups; a tool number outside 1 to ToolCount reads as empty.
    const Tool& tool(int number) const;
    // Whether the display is the demo. The demo is not a flag of its own: it
    // is chosen with "d" at the main or post-show menu, and that key stays in
    // lastKey until a screen reads the next one. The show then takes San
    // Antonio and the demo's playlist, and the post-show menu forgets it.
    bool demoChosen() const { return lastKey == "d"; }
    // The current routine's repeat count (0 when the index is outside the
    // program's lists).
    int currentRepeat() const;
};

// Copies the built-in catalogues (shell/catalogue.h) into the state.
void loadCatalogues(State& state);

}  // namespace sv
