// Shared set-up for the game logic tests: a stepped clock, a seeded rand(),
// a "Keyboard" device the test presses keys on, the ticker driven one game
// tick at a time on the test's thread, and the game's state through
// GameTestAccess. Nothing here draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dict.h"
#include "fakeclock.h"
#include "game.h"
#include "gametestaccess.h"
#include "input/inputdevice.h"
#include "input/keys.h"
#include "logcapture.h"
#include "system.h"
#include "thing.h"
#include "ticker.h"
#include "tileset.h"

namespace gametest
{

// Binary-exact, so game times land exactly on the clock's boundaries.
constexpr double kStep = 1.0 / 16.0;

class GameFixture : public ::testing::Test, protected GameTestAccess
{
protected:
    void SetUp() override
    {
        // Restarts the ticker's timer on the fake clock.
        qub::Ticker::ResetForTest();
        // The program's data directories: the sprite sheet and the font.
        {
            qub::String dir = QUB_SOURCE_DIR "games/brevandor/";
            char arg0[] = QUB_BINARY_DIR "test";
            char *argv[] = {arg0, nullptr};
            qub::System::Init(1, argv, dir, dir, "");
        }
        srand(20261221);
        // What the SDL backend would register, with its full key table.
        m_keyboard = qub::Keys::CreateKeyboard();
    }

    void TearDown() override
    {
        // Nothing the game does may trip the entity bookkeeping.
        for (std::string const &line : m_log.Lines())
            EXPECT_EQ(line.rfind("ERROR", 0), std::string::npos) << line;

        if (m_game)
            qub::Ticker::Unref(m_game);
        qub::Ticker::Shutdown();
        for (int i = 0; i < 200 && !qub::Ticker::Finished(); ++i)
            Tick();
        EXPECT_TRUE(qub::Ticker::Finished());
        // Every use of a shared tile set or font was given back.
        EXPECT_EQ(qub::g_tileset_dict.UsedSlotCount(), 0);
        EXPECT_EQ(qub::g_font_dict.UsedSlotCount(), 0);
        delete m_keyboard;
        qub::Ticker::ResetForTest();
        qub::System::ResetForTest();
    }

    // A game held by the test, as the HUD holds it.
    Game *StartGame()
    {
        m_game = new Game();
        qub::Ticker::Ref(m_game);
        return m_game;
    }

    void Tick(int count = 1, double seconds = kStep)
    {
        for (int i = 0; i < count; ++i)
        {
            m_clock.Advance(seconds);
            qub::Ticker::RunGameTick();
        }
    }

    void SetKey(char const *name, bool down)
    {
        int key = m_keyboard->FindKey(name);
        ASSERT_GE(key, 0) << name;
        m_keyboard->SetKey(key, down);
    }

    // A thing of the game's, in one of its lists, as the game or a wave
    // would make it.
    Thing *AddThing(qub::Array<Thing *> &list, int tile, qub::vec3 pos,
                    qub::vec3 velocity = qub::vec3::zero)
    {
        Thing *t = new Thing(m_game->View(), tile);
        t->m_position = pos;
        t->m_velocity = velocity;
        list.Push(t);
        qub::Ticker::Ref(t);
        return t;
    }

    qub::test::FakeClock m_clock;
    qub::test::LogCapture m_log;
    qub::InputDevice *m_keyboard = nullptr;
    Game *m_game = nullptr;
};

} // namespace gametest
