// The summary of a display opened from a link, on the 80-column screen: its
// routines in three columns, its skyline, its songs and its run time, until
// any key (or a tap on the page's screen) plays it. The key itself is not
// kept: a "d" here is not the demo.
#include "editing/steps.h"

#include "shell/skylines.h"

#include <algorithm>
#include <string>

namespace sv {

namespace {

// The routines' listing: ListRows rows of three columns, as many as a
// display may have.
constexpr int ListTop = 6, ListRows = 17, ColumnWidth = 26;
static_assert(ListRows * 3 >= MaxRoutines);

void at(Machine& m, int row, int col, int colour, std::string_view text) {
    m.color(colour, 0);
    m.locate(row, col);
    m.print(text);
}

std::string skylineName(const State& state) {
    const Skyline* s = skylines::find(state.skylineChoice);
    if (!s) return std::string(skylines::Fallback.name);
    return s->drawnByUser ? "a skyline drawn by hand" : std::string(s->name);
}

std::string songList(const State& state) {
    if (state.playlistLength <= 0) return "Songs: none";
    std::string songs = "Songs: ";
    for (int k = 1; k <= std::min<int>(state.playlistLength, MaxSongs); ++k) {
        const int n = state.playlist[k];
        songs += (k > 1 ? ", " : "") + (n >= 1 && n <= SongCount ? state.songs[n].name : "song " + std::to_string(n));
    }
    if (songs.size() > 78) songs = songs.substr(0, 75) + "...";
    return songs;
}

}  // namespace

Step linkSummary(State& state, Machine& machine) {
    machine.cls();
    machine.textMode(80);
    at(machine, 1, 36, 4, "STARVELLO");
    at(machine, 3, 3, 14, "A display shared by link");
    const int routines = std::clamp<int>(state.routineCount, 0, MaxRoutines);
    at(machine, 4, 3, 3,
       std::to_string(routines) + (routines == 1 ? " routine" : " routines") + " over " + skylineName(state) +
           ", about " + std::to_string(static_cast<long>(state.estimatedRunTime + 0.5f)) + " seconds");
    for (int k = 1; k <= routines; ++k) {
        const int row = ListTop + (k - 1) % ListRows, col = 2 + (k - 1) / ListRows * ColumnWidth;
        const Tool& tool = state.tool(state.toolNumber[k]);
        std::string entry = tool.name.empty() ? "tool " + std::to_string(state.toolNumber[k]) : tool.name;
        if (tool.repeats) entry += " " + std::to_string(state.repeatCount[k]);
        at(machine, row, col, 12, entry.substr(0, ColumnWidth - 1));
    }
    at(machine, ListTop + ListRows + 1, 3, 3, songList(state));
    at(machine, 25, 28, 30, "tap or press a key to play");
    machine.waitAnyKey();
    return Step::LinkShow;
}

}  // namespace sv
