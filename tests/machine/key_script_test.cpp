/*
 * Checks the parser that turns a key script into timed items, and the names that turn a key back
 * into script text. A timing such as {after 2.5} makes no item of its own but is kept for the item
 * behind it.
 */
#include "hosts/headless/key_script.h"

#include <gtest/gtest.h>

namespace sv {
namespace {

TEST(KeyScript, KeysTimingsAndShots) {
    // Ten tokens make eight items, as the two timings go to the shot and to Esc; {{} is a plain
    // brace.
    auto items = parseKeyScript("a{enter}{F1}{{}{after 2.5}{shot menu}{at 95}{esc}{up}{space}");
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].key, "a");
    EXPECT_EQ(items[1].key, "\r");
    EXPECT_EQ(items[2].key, keys::extended(59));
    EXPECT_EQ(items[3].key, "{");
    EXPECT_EQ(items[4].kind, ScriptItem::Kind::Shot);
    EXPECT_EQ(items[4].shot, "menu");
    EXPECT_EQ(items[4].timing, ScriptItem::Timing::After);
    EXPECT_DOUBLE_EQ(items[4].seconds, 2.5);
    EXPECT_EQ(items[5].key, "\x1b");
    EXPECT_EQ(items[5].timing, ScriptItem::Timing::At);
    EXPECT_EQ(items[6].key, keys::extended(72));
    EXPECT_EQ(items[7].key, " ");
    EXPECT_EQ(items[7].timing, ScriptItem::Timing::Asap);
}

TEST(KeyScript, MalformedScriptsAreRefusedWithThePositionOfTheFault) {
    struct Case {
        const char* script;
        std::size_t position;
    };
    // Positions count from 0 and mark where the faulty token starts: in {at 1}{at 2}a that is 6,
    // the second timing, which finds the first still waiting for a key.
    for (const Case& c :
         {Case{"ab{enter", 2}, Case{"{nope}", 0}, Case{"x}", 1}, Case{"a{after x}b", 1}, Case{"{after 1}", 0},
          Case{"{shot ../x}", 0}, Case{"{at 1}{at 2}a", 6}, Case{"{after -1}a", 0}}) {
        try {
            parseKeyScript(c.script);
            ADD_FAILURE() << c.script << " was accepted";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.position, c.position) << c.script;
        }
    }
}

TEST(KeyNames, RoundTripThroughTheScript) {
    // Names come back in one spelling, so {F1} would return as {f1} and could not stand here.
    for (const char* s :
         {"a", "{enter}", "{esc}", "{f1}", "{f10}", "{f12}", "{up}", "{bs}", "{{}", "{space}", "{del}"}) {
        auto items = parseKeyScript(s);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(keys::name(items[0].key), s);
    }
}

}  // namespace
}  // namespace sv
