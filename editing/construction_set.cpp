// The construction set: the user programs a display routine by routine on the
// 80-column screen, beside the list of tools, the listing so far and the
// running estimate of the display's run time.
#include "editing/steps.h"

#include <algorithm>
#include <string>

namespace sv {

namespace {

struct Entry {
    std::string text;
    bool refused = false;
};

// Reads digits up to Enter, each key shown in colour 11 as it is typed. There
// is no editing: any other key is shown and ends the entry as refused.
Entry numberEntry(State& state, Machine& machine) {
    Entry entry;
    for (;;) {
        Key key = machine.waitKey();
        state.lastKey = key;
        if (key.size() == 1 && key[0] == keys::Enter) return entry;
        machine.color(11, 0);
        machine.print(key);
        entry.text += key;
        if (key.size() != 1 || key[0] < '0' || key[0] > '9') {
            entry.refused = true;
            return entry;
        }
    }
}

// The value of a digit string (0 when empty). Saturates far above any limit
// the questions test, so a very long entry cannot overflow.
double value(const std::string& digits) {
    double v = 0;
    for (char c : digits) v = std::min(v * 10 + (c - '0'), 1e9);
    return v;
}

// The programmed display is listed on the right, from row ListTop on, in
// ListRows rows; once it is longer, the rows show its last ListRows routines,
// and the prompt stays on the row below them.
constexpr int ListTop = 5;
constexpr int ListRows = 13;

// The tools are listed on the left, one a row from row ToolsTop on, the
// stop line below the last, and the instructions from row HelpTop on.
constexpr int ToolsTop = 5;
constexpr int StopRow = ToolsTop + ToolCount;
constexpr int HelpTop = 20;
static_assert(StopRow < HelpTop, "the tools and the stop line must fit above the instructions");

class ConstructionSet {
public:
    ConstructionSet(State& state, Machine& machine) : s_(state), m_(machine) {}

    Step run() {
        start();
        for (;;) {
            int tool = 0;
            if (!routineQuestion(tool)) return Step::SkylineSelect;
            ++s_.currentRoutine;
            s_.toolNumber[s_.currentRoutine] = static_cast<std::int16_t>(tool);
            if (s_.tool(tool).repeats) countQuestion();
            listRoutine();
            updateEstimate();
        }
    }

private:
    void start() {
        m_.cls();
        for (int k = 1; k <= MaxRoutines; ++k) s_.repeatCount[k] = 1;
        m_.textMode(80);
        s_.currentRoutine = 0;
        s_.skylineChoice.clear();
        s_.estimatedRunTime = 0;
        s_.playlistLength = 0;

        at(1, 26, 4, "STARVELLO");
        at(3, 5, 3, "These are your Fireworks Tools.");
        for (int t = 1; t <= ToolCount; ++t) {
            m_.color(2, 0);
            m_.locate(ToolsTop + t - 1, 7);
            m_.printUsing("##", t);
            m_.print(") " + s_.tool(t).name);
        }
        at(StopRow, 7, 2, "99) stop");
        at(HelpTop, 1, 3, "Program your display by entering a number.");
        at(HelpTop + 1, 1, 3, "Enter 99 to stop.  You may have up to 50");
        at(HelpTop + 2, 1, 3, "routines. On Multiple routines you will be ");
        at(HelpTop + 3, 1, 3, "asked how many. Try 20 to 30 on small ");
        at(HelpTop + 4, 1, 3, "routines, try 6 to 10 on large.");
        at(3, 40, 3, "Here's your Programmed Display so far.");
        at(20, 51, 12, "Estimated Run Time ");
        at(21, 52, 12, "    0 Seconds");
        promptWord_ = "first";
    }

    void at(int row, int col, int colour, std::string_view text) {
        m_.color(colour, 0);
        m_.locate(row, col);
        m_.print(text);
    }

    void blankRow(int row) {
        m_.locate(row, 45);
        m_.print(s_.blankLine);
    }

    // Asks until a tool number is accepted (true) or programming ends (false).
    bool routineQuestion(int& tool) {
        for (;;) {
            m_.color(14, 0);
            // The count question and the short listing use this row too.
            row_ = std::min(s_.currentRoutine + ListTop, ListTop + ListRows);
            blankRow(row_);
            m_.locate(row_, 47);
            m_.print("What's your " + promptWord_ + " routine ");
            m_.color(30, 0);
            m_.print("? ");
            Entry entry = numberEntry(s_, m_);
            if (entry.refused) {
                m_.beep();
                continue;
            }
            if (entry.text == "99") return false;
            const double v = value(entry.text);
            if (v > ToolCount || v < 1) {
                m_.beep();
                continue;
            }
            if (s_.currentRoutine >= MaxRoutines) return false;
            tool = static_cast<int>(v);
            return true;
        }
    }

    void countQuestion() {
        for (;;) {
            blankRow(row_);
            m_.color(4, 0);
            m_.locate(row_, 50);
            m_.print("How many times ");
            m_.color(20, 0);
            m_.print("? ");
            Entry entry = numberEntry(s_, m_);
            const double v = entry.refused ? 0 : value(entry.text);
            if (v == 0) {
                m_.beep();
                continue;
            }
            // Counts above 50, including those too large for a 16-bit
            // number, are stored as 50. Mended: the original could not hold
            // 32768 or more in its 16-bit count.
            s_.repeatCount[s_.currentRoutine] = static_cast<std::int16_t>(std::min<double>(v, MaxRepeat));
            return;
        }
    }

    void listRoutine() {
        m_.color(12, 0);
        promptWord_ = "next";
        const int n = s_.currentRoutine;
        if (n <= ListRows) {
            const int row = ListTop + n - 1;
            blankRow(row);
            m_.locate(row, 50);
            m_.print(s_.tool(s_.toolNumber[n]).name);
            if (s_.repeatCount[n] > 1) {
                m_.print(" ");
                m_.printNumber(s_.repeatCount[n]);
            }
            return;
        }
        for (int j = n - ListRows + 1; j <= n; ++j) {
            const int row = ListTop + ListRows - 1 - (n - j);
            blankRow(row);
            m_.locate(row, 50);
            m_.print(s_.tool(s_.toolNumber[j]).name);
            if (s_.tool(s_.toolNumber[j]).repeats) m_.printNumber(s_.repeatCount[j]);
        }
    }

    void updateEstimate() {
        m_.color(12, 0);
        s_.estimatedRunTime += s_.tool(s_.toolNumber[s_.currentRoutine]).seconds;
        m_.locate(21, 54);
        m_.printUsing("###", s_.estimatedRunTime);
    }

    State& s_;
    Machine& m_;
    std::string promptWord_ = "first";
    int row_ = ListTop;  // the prompt row
};

}  // namespace

Step constructionSet(State& state, Machine& machine) { return ConstructionSet(state, machine).run(); }

}  // namespace sv
