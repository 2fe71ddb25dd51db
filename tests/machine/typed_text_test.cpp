// Typed text beyond ASCII: the window and the key scripts turn the same UTF-8
// into the same code-page-437 keys, and the trace names them in UTF-8 again.
#include "hosts/headless/key_script.h"
#include "machine/cp437.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sv {
namespace {

// The keys a script types, as one string of code-page-437 bytes.
std::string scriptKeys(std::string_view script) {
    std::string out;
    for (const ScriptItem& item : parseKeyScript(script)) {
        EXPECT_EQ(item.key.size(), 1u) << script;
        out += item.key;
    }
    return out;
}

TEST(TypedText, ScriptAndWindowTypeTheSameKeys) {
    struct Case {
        const char* text;
        const char* keys;  // code page 437
    };
    const Case cases[] = {
        {"xA?", "xA?"},
        {"x\xC3\xA9", "x\x82"},    // é
        {"\xC2\xA3", "\x9C"},      // £
        {"\xE2\x89\xA1", "\xF0"},  // ≡
        {"\xC3\x9F", "\xE1"},      // ß
        {"\xC3(", "("},            // broken sequence: the next byte still counts
        {"\xC3", ""},              // cut short
        {"\xA9x", "x"},            // a stray continuation byte
        {"\xC1\x81", ""},          // overlong "A"
        {"\xFF"
         "b",
         "b"},
        {"\xE2\x82\xAC", ""},        // € has no place in the character set
        {"\xE2\x8C\x82", ""},        // ⌂ is what 127, a control, shows
        {"\xF0\x9F\x8E\x86x", "x"},  // a four-byte character the screen cannot show
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437FromUtf8(c.text), c.keys) << "window: " << c.text;
        EXPECT_EQ(scriptKeys(c.text), c.keys) << "script: " << c.text;
    }
    // Control characters are not text to the window; it gets them as keys.
    EXPECT_EQ(cp437FromUtf8("\x1B\x7F\t"), "");
}

TEST(TypedText, EveryCharacterOfTheUpperHalfRoundTrips) {
    for (int c = 0x80; c <= 0xFF; ++c) {
        const Key key(1, static_cast<char>(c));
        const std::string utf8 = cp437ToUtf8(key);
        EXPECT_EQ(cp437FromUtf8(utf8), key) << c;
        EXPECT_EQ(scriptKeys(utf8), key) << c;
        EXPECT_EQ(keys::name(key), utf8) << c;
    }
}

// The names displays are stored under: every name the program can type maps
// to UTF-8 and back; a stored name that holds anything else names nothing
// (it is never cut down to another name).
TEST(TypedText, StoredNamesMapBothWaysOrNotAtAll) {
    std::string every;
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c != 0x7F) every += static_cast<char>(c);
    EXPECT_EQ(cp437NameFromUtf8(cp437ToUtf8(every)), every);
    EXPECT_EQ(cp437NameFromUtf8("f\xC3\xAAte.fir"), std::optional<std::string>("f\x88te.fir"));  // fête
    EXPECT_EQ(cp437NameFromUtf8(""), std::optional<std::string>(""));
    for (const char* unmapped : {"\xE8\x8A\xB1\xE7\x81\xAB.fir",  // 花火
                                 "euro\xE2\x82\xAC.fir", "tab\t.fir", "\xC3", "\xA9x", "\xC1\x81", "caf\xE9"})
        EXPECT_EQ(cp437NameFromUtf8(unmapped), std::nullopt) << unmapped;
}

TEST(TypedText, KeysBeyondAsciiAreReadAsOneKeyAndTracedInUtf8) {
    test::Rig rig("x\xC3\xA9\xE2\x89\xA1{enter}");
    EXPECT_EQ(rig.machine->lineInput(), "x\x82\xF0");
    const std::string trace = rig.trace();
    EXPECT_NE(trace.find(" key x\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" key \xC3\xA9\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" key \xE2\x89\xA1\n"), std::string::npos) << trace;
}

}  // namespace
}  // namespace sv
