/*
 * Builds the key presses that lead from the title through one show, and queues a user's script
 * behind them, each built press being Waited with its own pause.
 */
#include "app/show_script.h"

namespace sv {

namespace {

// Seconds each screen stays up before its key is pressed.
constexpr double TitlePause = 2.0, MenuPause = 1.5, QuestionPause = 1.0, TypingPause = 0.12;

ScriptItem key(Key k, double pause) {
    ScriptItem item;
    item.key = std::move(k);
    item.timing = ScriptItem::Timing::Waited;
    item.seconds = pause;
    return item;
}

}  // namespace

std::vector<ScriptItem> showScript(std::string_view display, bool withMusic) {
    std::vector<ScriptItem> script{key(" ", TitlePause)};
    if (display == "demo") {
        script.push_back(key("d", MenuPause));
    } else {
        script.push_back(key("r", MenuPause));
        double pause = MenuPause;  // the file list is read first
        for (char c : display) {
            // For "ab", a waits 1.5 s and b 0.12 s.
            script.push_back(key(Key(1, c), pause));
            pause = TypingPause;
        }
        script.push_back(key(Key(1, keys::Enter), QuestionPause / 2));
    }
    script.push_back(key(withMusic ? "y" : "n", QuestionPause));
    script.push_back(key("n", QuestionPause));
    return script;
}

void appendAfterShow(std::vector<ScriptItem>& show, std::vector<ScriptItem> user) {
    // Holds items up to and including the first press not timed At; later ones keep their timing,
    // as that press already waited for the show's end.
    bool held = true;
    for (ScriptItem& item : user) {
        if (held && item.timing != ScriptItem::Timing::At) {
            item.timing = ScriptItem::Timing::Waited;  // Asap waits 0 s, After its own S
            // An At press never gets here, so it leaves the hold on.
            held = item.kind != ScriptItem::Kind::Press;
        }
        show.push_back(std::move(item));
    }
}

}  // namespace sv
