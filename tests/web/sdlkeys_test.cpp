// The browser's key table: every engine key name reads the key the
// browser's SDL reports under SDL 2's numbers, and the key-state array is
// large enough for all of them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>

#include "input/inputdevice.h"
#include "input/keys.h"
#include "input/sdlinput.h"
#include "input/sdlkeys.h"

using namespace qub;

TEST(WebKeyboardTest, EngineKeyNamesReadTheBrowsersKeyNumbers)
{
    InputDevice *keyboard = Keys::CreateKeyboard();
    struct Row
    {
        char const *name;
        int symbol; // -1: no key of the browser's
    } const rows[] = {
        {"Unknown", 0}, {"First", 0}, {"Backspace", 8}, {"Tab", 9}, {"Return", 13},
        {"Escape", 27}, {"Space", 32}, {"Comma", 44}, {"K0", 48}, {"K9", 57},
        {"Semicolon", 59}, {"LeftBracket", 91}, {"Backquote", 96},
        {"A", 97}, {"D", 100}, {"S", 115}, {"W", 119}, {"Z", 122}, {"Delete", 127},
        {"World0", -1}, {"World95", -1},
        {"KP1", 1113}, {"KP9", 1121}, {"KP0", 1122}, {"KPPeriod", 1123}, {"KPEnter", 1112},
        {"Right", 1103}, {"Left", 1104}, {"Down", 1105}, {"Up", 1106},
        {"Insert", 1097}, {"Home", 1098}, {"PageUp", 1099}, {"End", 1101}, {"PageDown", 1102},
        {"F1", 1082}, {"F12", 1093}, {"F13", 1128},
        {"CapsLock", 1081}, {"LeftCtrl", 1248}, {"LeftShift", 1249}, {"LeftAlt", 1250},
        {"RightCtrl", 1252}, {"RightShift", 1253}, {"RightAlt", 1254},
        {"Euro", -1}, {"Last", -1},
    };
    for (Row const &row : rows)
    {
        SCOPED_TRACE(row.name);
        int key = keyboard->FindKey(row.name);
        ASSERT_GE(key, 0);
        EXPECT_EQ(SdlInput::KeySymbol(key), row.symbol);
    }
    delete keyboard;
}

TEST(WebKeyboardTest, KeysReadDistinctStatesInsideTheArray)
{
    // Meta and Super share the one key a browser has on each side.
    std::map<int, int> users;
    for (int k = 2; k < Keys::kKeyboardKeys; ++k)
    {
        int sym = SdlKeys::Symbol(k);
        EXPECT_GE(sym, -1) << Keys::KeyboardKeyName(k);
        EXPECT_LT(sym, 0x10000) << Keys::KeyboardKeyName(k);
        if (sym > 0)
            ++users[sym];
    }
    for (auto [sym, count] : users)
        EXPECT_EQ(count, sym == SDLK_LGUI || sym == SDLK_RGUI ? 2 : 1) << "symbol " << sym;
}
