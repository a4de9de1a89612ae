// The real game played with a gamepad: a fake one (tests/fakeevdev), which
// the game reads through its own pad source as it would a real pad. Start
// starts a round, the left stick and the d-pad fly the ship, a stick near
// its rest does not, A fires; a pad plugged in on the title screen is
// taken up. Screens are saved under the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <linux/input.h>
#include <vector>

#include "fakepad.h"
#include "e2eframes.h"
#include "gameprocess.h"
#include "screen.h"

using qub::tools::Shot;
using namespace qub::test;

namespace
{

Launch WithPads(FakeEvdev const &dev) { return Launch{dev.Env(), {}, "", false, {}}; }

// Held at least this long: the game reads the pad once a tick.
constexpr double kTap = 0.2; // seconds

void Hold(FakePad &pad, int key, double seconds)
{
    pad.Press(key);
    GameProcess::Sleep(seconds);
    pad.Release(key);
}

void HoldAxis(FakePad &pad, int axis, int value, double seconds)
{
    pad.SetAxis(axis, value);
    GameProcess::Sleep(seconds);
    pad.SetAxis(axis, 0);
}

// The shot and the yellow of a ship holding one; the reload's gold too.
bool Yellow(uint32_t c)
{
    int r = c >> 16, g = (c >> 8) & 255, b = c & 255;
    return r > 200 && g > 200 && b < 160;
}

// The teal ring of the falling reload; nothing else on the screen has it.
bool Teal(uint32_t c)
{
    int r = c >> 16, g = (c >> 8) & 255, b = c & 255;
    return r < 120 && g > 160 && b > 150;
}

// Mean x and y of the pixels that `f` takes in `b`; false without any.
template <typename F>
bool Centre(Shot const &s, Box b, F f, double &x, double &y)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int py = b.y0; py < b.y1; ++py)
        for (int px = b.x0; px < b.x1; ++px)
            if (f(s.At(px, py)))
            {
                sx += px;
                sy += py;
                ++n;
            }
    if (n < 8)
        return false;
    x = sx / n;
    y = sy / n;
    return true;
}

// The column above the ship, where its shot flies.
Box Above(double shipx) { return {(int)shipx - 8, kField.y0, (int)shipx + 9, Py(-80.0f)}; }
// The top of the ship, yellow while it holds a shot.
Box Nose(double shipx) { return {(int)shipx - 8, Py(-84.0f), (int)shipx + 9, Py(-92.0f)}; }

void ExpectClosesCleanly(GameProcess &game)
{
    EXPECT_EQ(game.Close(), 0) << game.Stderr();
    std::string err = game.Stderr();
    EXPECT_EQ(err.find("fakeevdev:"), std::string::npos) << err;
    EXPECT_EQ(err.find("assertion at"), std::string::npos) << err;
    EXPECT_NE(err.find("frames required to quit\n"), std::string::npos) << err;
}

} // namespace

TEST(PadPlayTest, KeyboardRoundWithAPadPluggedClosesCleanly)
{
    // The pad is bound but untouched: the keyboard plays, and closing
    // releases a round and a backend that both hold the pad.
    FakeEvdev dev;
    FakePad pad(dev, 0);
    pad.Plug();
    GameProcess game(QUB_GAME_BINARY, WithPads(dev));
    ASSERT_TRUE(game.WaitForWindow()) << game.Stderr();
    GameProcess::Sleep(1.0);
    game.Tap("space");
    GameProcess::Sleep(0.5);
    Shot play;
    ASSERT_TRUE(SaveScreen(game, "pad-keyboard-play", play));
    EXPECT_EQ(CountIf(play, TextLine(30.0f, 9), White), 0) << "fire on the keyboard started a round";
    EXPECT_NEAR(ShipX(play), Px(0.0f), 12.0) << "the ship at rest with the pad at rest";
    ExpectClosesCleanly(game);
}

TEST(PadPlayTest, StartFlyAndFireWithAPad)
{
    FakeEvdev dev;
    // A keyboard's node beside the pad's, as on a real machine.
    dev.WriteNode(0, "name Fake Keyboard\nid 11 0001 0001 ab41\nkeys 1 2 3 4 28 30 57\ndown\n");
    FakePad pad(dev, 4);
    pad.Plug();
    GameProcess game(QUB_GAME_BINARY, WithPads(dev));
    ASSERT_TRUE(game.WaitForWindow()) << game.Stderr();
    GameProcess::Sleep(1.0);

    Shot title;
    ASSERT_TRUE(SaveScreen(game, "pad-1-title", title));
    EXPECT_GT(CountIf(title, TextLine(30.0f, 9), White), 100) << "BREVANDOR";
    EXPECT_EQ(CountIf(title, kField, Star), 0) << "no starfield on the title screen";

    Hold(pad, BTN_START, kTap);
    GameProcess::Sleep(0.5);
    Shot play;
    ASSERT_TRUE(SaveScreen(game, "pad-2-play", play));
    ASSERT_EQ(CountIf(play, TextLine(30.0f, 9), White), 0) << "Start cleared the title";
    EXPECT_GT(CountIf(play, kField, Star), 200) << "the starfield of a round";
    double x0 = ShipX(play);
    ASSERT_NEAR(x0, Px(0.0f), 12.0) << "a round with the ship at the bottom centre";

    // 5 % of the stick's travel to the right and up: a pad at rest is never
    // quite centred.
    pad.SetAxis(ABS_X, 3277);
    pad.SetAxis(ABS_Y, -3277);
    GameProcess::Sleep(0.5);
    Shot resting;
    ASSERT_TRUE(SaveScreen(game, "pad-3-stick-near-rest", resting));
    pad.SetAxis(ABS_X, 0);
    pad.SetAxis(ABS_Y, 0);
    EXPECT_NEAR(ShipX(resting), x0, 4.0) << "the stick's dead zone holds the ship still";

    // 180 units a second: half a second is about 180 pixels.
    HoldAxis(pad, ABS_X, -32768, 0.5);
    GameProcess::Sleep(0.2);
    Shot stick;
    ASSERT_TRUE(SaveScreen(game, "pad-4-stick-left", stick));
    double x1 = ShipX(stick);
    EXPECT_LT(x1, x0 - 100.0) << "the left stick flew the ship left";
    EXPECT_GT(x1, 0.0);

    HoldAxis(pad, ABS_HAT0X, -1, 0.25);
    GameProcess::Sleep(0.2);
    Shot dpad;
    ASSERT_TRUE(SaveScreen(game, "pad-5-dpad-left", dpad));
    double x2 = ShipX(dpad);
    EXPECT_LT(x2, x1 - 50.0) << "the d-pad flew the ship left";
    EXPECT_GT(x2, 0.0);

    // One shot at a time, once a reload is caught: the first falls from 2 s
    // into the round and reaches the ship's row after about 4 s, and one
    // more every 8 s of the game's time, which a slow build spends slowly.
    // Steer under it by what the screen shows. A slow build steers a slow
    // ship, which the waves may end before it catches one: then Start goes
    // back to the title and Start again plays a new round.
    Shot look;
    bool armed = false;
    for (int i = 0; i < 40 * kPatience && !armed; ++i)
    {
        ASSERT_TRUE(game.Capture(look));
        if (GameOverShown(look))
        {
            SaveScreen(game, "pad-6-game-over", look);
            Hold(pad, BTN_START, kTap);
            GameProcess::Sleep(0.5);
            Hold(pad, BTN_START, kTap);
            GameProcess::Sleep(0.5);
            continue;
        }
        double ship = ShipX(look), rx, ry;
        armed = ship > 0 && CountIf(look, Nose(ship), Yellow) > 8;
        if (!armed && ship > 0 && Centre(look, Box{0, kField.y0, 640, kShipRows.y0}, Teal, rx, ry)
            && std::abs(rx - ship) > 6.0)
            // 360 pixels a second.
            HoldAxis(pad, ABS_X, rx < ship ? -32768 : 32767, std::abs(rx - ship) / 360.0);
        GameProcess::Sleep(0.1);
    }
    SaveScreen(game, "pad-6-reloaded", look);
    ASSERT_TRUE(armed) << "the ship never caught the reload";
    double shipx = ShipX(look);

    // A slow build draws few frames in these looks: it is given more looks,
    // and A is held until its shot shows, and stops once the shot has flown.
    pad.Press(BTN_A);
    bool held = true;
    std::vector<double> heights; // of the shot, in pixels from the top
    Shot flight;
    for (int i = 0; i < 12 * kPatience; ++i)
    {
        ASSERT_TRUE(game.Capture(flight));
        // The next reload may fall through the column by then: its gold is
        // not the shot, so only the rows below its teal ring count.
        Box column = Above(shipx);
        double x, y;
        if (Centre(flight, column, Teal, x, y))
            column.y0 = std::min(column.y1, (int)y + 16);
        if (Centre(flight, column, Yellow, x, y))
        {
            if (heights.empty())
                SaveScreen(game, "pad-7-shot", flight);
            heights.push_back(y);
        }
        if (held && i >= 3 && (!heights.empty() || i >= 3 * kPatience))
        {
            pad.Release(BTN_A);
            held = false;
        }
        if (!held && heights.size() >= 2 && heights.back() < heights.front() - 20.0)
            break;
        GameProcess::Sleep(0.04);
    }
    ASSERT_GE(heights.size(), 2u) << "no shot above the ship after A";
    EXPECT_LT(heights.back(), heights.front() - 20.0) << "the shot flies up";
    EXPECT_LE(CountIf(flight, Nose(shipx), Yellow), 8) << "the ship no longer holds a shot";

    ExpectClosesCleanly(game);
}

// Hot-plug: needs a pad source that notices pads plugged in while running.
TEST(PadPlayTest, PadPluggedInOnTheTitleStartsARound)
{
    FakeEvdev dev;
    GameProcess game(QUB_GAME_BINARY, WithPads(dev));
    ASSERT_TRUE(game.WaitForWindow()) << game.Stderr();
    GameProcess::Sleep(1.0);
    Shot title;
    ASSERT_TRUE(SaveScreen(game, "pad-hotplug-1-title", title));
    EXPECT_GT(CountIf(title, TextLine(30.0f, 9), White), 100) << "BREVANDOR";

    FakePad pad(dev, 7);
    pad.Plug();
    GameProcess::Sleep(1.5 - kTap);
    Hold(pad, BTN_START, kTap);
    GameProcess::Sleep(0.5);
    Shot play;
    ASSERT_TRUE(SaveScreen(game, "pad-hotplug-2-play", play));
    ASSERT_EQ(CountIf(play, TextLine(30.0f, 9), White), 0) << "Start on the new pad cleared the title";
    EXPECT_GT(CountIf(play, kField, Star), 200) << "the starfield of a round";

    // Pulled out mid-round: the game goes on, on the keyboard.
    pad.Unplug();
    GameProcess::Sleep(0.5);
    double x0 = ShipX(play);
    game.Tap("Left", 0.5);
    GameProcess::Sleep(0.2);
    Shot after;
    ASSERT_TRUE(SaveScreen(game, "pad-hotplug-3-unplugged", after));
    EXPECT_LT(ShipX(after), x0 - 100.0) << "the keyboard flies the ship after the pad is gone";

    ExpectClosesCleanly(game);
}
