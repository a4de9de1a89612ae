// The game played with a pad: the first pad steers with its left stick and
// its d-pad past a dead zone and fires with A, next to the keys, and a pad
// that goes away mid-game leaves the keys in charge.
#include "game_fixture.h"
#include "input/d3d9input.h"
#include "scriptedpads.h"

using namespace qub;
using gametest::GameFixture;
using gametest::kStep;

namespace
{

constexpr float kShipStep = 180.0f * (float)kStep;

class PadControlsTest : public GameFixture
{
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        m_pads.m_name[1] = "Test Pad";
    }

    // The program's pad backend, with the pad in slot 2 plugged in or not.
    void StartPads(bool plugged)
    {
        m_pads.m_connected[1] = plugged;
        new D3d9Input(&m_pads);
    }

    void TearDown() override
    {
        GameFixture::TearDown();
        D3d9Input::ForgetDevicesForTest();
    }

    PadState &Pad() { return m_pads.m_state[1]; }

    // The ship's move over one tick, from the middle of the field. The
    // backend and the controllers share a game group, so a change shows
    // within two ticks.
    vec3 Move(Game *game)
    {
        Tick();
        Player(game)->m_position = vec3(0, -50, 20);
        Tick();
        return Player(game)->m_position - vec3(0, -50, 20);
    }

    test::ScriptedPads m_pads;
};

} // namespace

TEST_F(PadControlsTest, StickAndDPadSteerPastTheDeadZone)
{
    StartPads(true);
    Game *game = StartGame();
    struct
    {
        char const *what;
        int16_t lx, ly;
        uint16_t buttons;
        float dx, dy;
    } const cases[] = {
        {"at rest", 0, 0, 0, 0, 0},
        {"resting a little off centre", 1600, -3000, 0, 0, 0},
        {"just inside the dead zone", -9500, 9500, 0, 0, 0},
        {"stick left", -32768, 0, 0, -1, 0},
        {"stick right", 32767, 0, 0, 1, 0},
        {"stick up", 0, 32767, 0, 0, 1},
        {"stick down", 0, -32768, 0, 0, -1},
        {"stick up-left", -24000, 24000, 0, -0.70710678f, 0.70710678f},
        {"d-pad left", 0, 0, PAD_DPAD_LEFT, -1, 0},
        {"d-pad up", 0, 0, PAD_DPAD_UP, 0, 1},
        {"d-pad down-right", 0, 0, PAD_DPAD_DOWN | PAD_DPAD_RIGHT, 0.70710678f, -0.70710678f},
        {"stick left, d-pad right", -32768, 0, PAD_DPAD_RIGHT, 0, 0},
    };
    for (auto const &c : cases)
    {
        Pad().m_thumblx = c.lx;
        Pad().m_thumbly = c.ly;
        Pad().m_buttons = c.buttons;
        vec3 d = Move(game);
        EXPECT_NEAR(d.x, c.dx * kShipStep, 1e-3) << c.what;
        EXPECT_NEAR(d.y, c.dy * kShipStep, 1e-3) << c.what;
    }
}

TEST_F(PadControlsTest, AFiresAndTheOtherButtonsDoNot)
{
    StartPads(true);
    Game *game = StartGame();
    Ammo(game) = 1;
    Pad().m_buttons = PAD_B | PAD_X | PAD_Y | PAD_START | PAD_BACK;
    Tick(3);
    EXPECT_EQ(Shots(game).Count(), 0);
    Pad().m_buttons = PAD_A;
    Tick(2);
    EXPECT_EQ(Shots(game).Count(), 1);
    EXPECT_EQ(Ammo(game), 0);
}

TEST_F(PadControlsTest, PadGoneMidGameLeavesTheKeysInCharge)
{
    StartPads(true);
    Game *game = StartGame();
    Pad().m_thumblx = -32768;
    EXPECT_LT(Move(game).x, 0.0f);

    // Pulled out with the stick held: it steers on for a moment, then lets
    // go; the keys steer throughout.
    m_pads.m_connected[1] = false;
    SetKey("Right", true);
    EXPECT_EQ(Move(game).x, 0.0f) << "left stick and Right cancel out";
    Tick(16);
    EXPECT_NEAR(Move(game).x, kShipStep, 1e-3);
    SetKey("Right", false);
    EXPECT_EQ(Move(game).x, 0.0f);
}

TEST_F(PadControlsTest, PadPluggedInMidGameSteersWithinAQuarterSecond)
{
    StartPads(false);
    Game *game = StartGame();
    Tick();
    m_pads.m_connected[1] = true;
    Pad().m_thumblx = 32767;
    Tick(4); // a quarter second: the backend looks at empty slots
    EXPECT_NEAR(Move(game).x, kShipStep, 1e-3);
    // Pulled and plugged back in: the same device, bound once.
    m_pads.m_connected[1] = false;
    Tick(20);
    EXPECT_EQ(Move(game).x, 0.0f);
    m_pads.m_connected[1] = true;
    EXPECT_NEAR(Move(game).x, kShipStep, 1e-3);
}
