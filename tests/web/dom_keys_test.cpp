#include "hosts/web/dom_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sv::web {
namespace {

TEST(DomKeys, NamedKeysBecomeTheProgramsKeys) {
    struct Case {
        const char* dom;
        Key key;
    };
    const std::vector<Case> cases = {
        {"Enter", Key(1, keys::Enter)},
        {"Backspace", Key(1, keys::Backspace)},
        {"Escape", Key(1, keys::Esc)},
        {"Tab", Key(1, keys::Tab)},
        {"ArrowUp", keys::extended(keys::Up)},
        {"ArrowDown", keys::extended(keys::Down)},
        {"ArrowLeft", keys::extended(keys::Left)},
        {"ArrowRight", keys::extended(keys::Right)},
        {"F1", keys::extended(keys::F1)},
        {"F7", keys::extended(keys::F7)},
        {"F9", keys::extended(keys::F1 + 8)},
        {"F10", keys::extended(keys::F10)},
        {"F11", keys::extended(keys::F11)},
        {"F12", keys::extended(keys::F12)},
        {"Home", keys::extended(keys::Home)},
        {"PageDown", keys::extended(keys::PgDn)},
        {"Delete", keys::extended(keys::Del)},
    };
    for (const Case& c : cases) EXPECT_EQ(keyFromDom(c.dom), std::optional<Key>(c.key)) << c.dom;
}

TEST(DomKeys, TypedCharactersComeAsTheirCodePage437Bytes) {
    EXPECT_EQ(keyFromDom("a"), std::optional<Key>("a"));
    EXPECT_EQ(keyFromDom("C"), std::optional<Key>("C"));
    EXPECT_EQ(keyFromDom(" "), std::optional<Key>(" "));
    EXPECT_EQ(keyFromDom("{"), std::optional<Key>("{"));
    EXPECT_EQ(keyFromDom("\xC3\xA9"), std::optional<Key>(Key(1, static_cast<char>(0x82))));  // é
}

TEST(DomKeys, KeysWithoutUseAreDropped) {
    for (const char* dom : {"Shift", "Control", "CapsLock", "Dead", "Unidentified", "F13", "",
                            "\xE2\x82\xAC",  // €: not on the screen's code page
                            "e\xCC\x81"}) {  // e and a combining accent: two characters
        EXPECT_EQ(keyFromDom(dom), std::nullopt) << dom;
    }
}

}  // namespace
}  // namespace sv::web
