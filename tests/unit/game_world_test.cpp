// The game world: its clock, the ship's controls, the one-shot rule, the
// scoring chain, enemy bullets and pickups, and what stops or goes on after
// the ship is lost.
#include <cmath>

#include "explosion.h"
#include "game_fixture.h"
#include "text.h"
#include "wave.h"

using namespace qub;
using gametest::GameFixture;

class GameWorldTest : public GameFixture
{
};
using gametest::kStep;

TEST(GameClockTest, EventsFallOnPeriodAndPhase)
{
    struct
    {
        double prev, now, period, phase;
        bool event;
    } const cases[] = {
        {0.0, kStep, 16, 0, true},          // the first tick of a game
        {kStep, 2 * kStep, 16, 0, false},
        {1.9375, 2.0, 8, 2, true},          // lands exactly on the event...
        {2.0, 2.0625, 8, 2, true},          // ...and so does the next tick
        {2.0625, 2.125, 8, 2, false},
        {9.99, 10.01, 8, 2, true},          // steps over it
        {0.0, kStep, 8, 2, false},
        {15.9375, 16.0, 32, 0, false},      // 16 is a wave, but not a V
        {31.9375, 32.0, 32, 0, true},
        {32.0, 32.0625, 32, 0, true},
    };
    for (auto const &c : cases)
        EXPECT_EQ(ClockEvent(c.prev, c.now, c.period, c.phase), c.event)
            << c.prev << " -> " << c.now << " period " << c.period << " phase " << c.phase;
}

TEST(GameClockTest, RandIsScaledToFifteenBits)
{
    srand(7);
    int lo = 32767, hi = 0;
    for (int i = 0; i < 20000; ++i)
    {
        int r = GameRand();
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, 32767);
    EXPECT_GT(hi, 32000); // the whole range is used
    EXPECT_LT(lo, 700);
}

TEST_F(GameWorldTest, NewGameStartsEmptyHanded)
{
    Game *game = StartGame();
    EXPECT_EQ(Player(game)->m_position, vec3(0, -96, 20));
    EXPECT_EQ(Player(game)->m_tile, 0);
    EXPECT_FALSE(Player(game)->m_dead);
    EXPECT_EQ(Ammo(game), 0);
    EXPECT_EQ(Score(game), 0);
    EXPECT_EQ(Multiplier(game), 100);
    EXPECT_EQ(CameraOffset(game), vec3::zero);
    // The sprite sheet: fourteen tiles, the last one at (140, 0)-(160, 20).
    ASSERT_EQ(Tiles(game)->GetTileCount(), 14);
}

TEST_F(GameWorldTest, SecondGameSharesTheSheetAndAppendsItAgain)
{
    Game *first = StartGame();
    Game *second = new Game();
    Ticker::Ref(second);
    EXPECT_EQ(Tiles(second), Tiles(first));
    EXPECT_EQ(Tiles(first)->GetTileCount(), 28);
    Ticker::Unref(second);
}

TEST_F(GameWorldTest, ExactEventTimesSpawnOnBothTicks)
{
    Game *game = StartGame();
    // Enemies that can neither shoot nor ram, so the ship lives throughout.
    auto run = [&](int ticks) {
        for (int i = 0; i < ticks; ++i)
        {
            Tick();
            for (Wave *w : Waves(game))
                for (Thing *e : Things(w))
                    e->m_dead = true;
        }
    };
    run(1);
    ASSERT_EQ(Waves(game).Count(), 1); // at once, a V
    EXPECT_EQ(Kind(Waves(game)[0]), 0);
    EXPECT_EQ(Pickups(game).Count(), 0);

    run(30); // t = 1.9375
    EXPECT_EQ(Pickups(game).Count(), 0);
    run(1); // t = 2.0 exactly
    EXPECT_EQ(Time(game), 2.0);
    EXPECT_EQ(Pickups(game).Count(), 1);
    run(1); // 2.0625: the tick from 2.0 counts as well
    EXPECT_EQ(Pickups(game).Count(), 2);
    run(1);
    ASSERT_EQ(Pickups(game).Count(), 2);
    for (Thing *p : Pickups(game))
    {
        EXPECT_GE(p->m_position.x, -128.0f);
        EXPECT_LE(p->m_position.x, 128.0f);
        EXPECT_EQ(p->m_position.z, 0.0f);
        EXPECT_EQ(p->m_tile & ~1, 6);
    }
    // Spawned at y = 130, then falling at 100 units a second from the
    // spawning tick on.
    EXPECT_EQ(Pickups(game)[1]->m_position.y, 130.0f - 100.0f * 2 * (float)kStep);

    run(16 * 16 - 34); // t = 16.0
    EXPECT_EQ(Time(game), 16.0);
    EXPECT_EQ(Waves(game).Count(), 2);
    run(1);
    ASSERT_EQ(Waves(game).Count(), 3);
    EXPECT_EQ(Kind(Waves(game)[1]), 1);
    EXPECT_EQ(Kind(Waves(game)[2]), 1);
    run(16 * 16); // t = 32.0625
    ASSERT_EQ(Waves(game).Count(), 5);
    EXPECT_EQ(Kind(Waves(game)[3]), 0);
    EXPECT_EQ(Kind(Waves(game)[4]), 0);
    EXPECT_FALSE(Player(game)->m_dead);
    // The pickups of 26 s fell off the bottom 2.65 s later, or were caught.
    EXPECT_EQ(Pickups(game).Count(), 0);
}

TEST_F(GameWorldTest, ShipFliesInEightDirectionsAtOneSpeed)
{
    struct
    {
        std::vector<char const *> keys;
        float dx, dy; // unit direction
    } const cases[] = {
        {{}, 0, 0},
        {{"Left"}, -1, 0},   {{"A"}, -1, 0},      {{"Q"}, -1, 0},      {{"J"}, -1, 0},
        {{"Right"}, 1, 0},   {{"D"}, 1, 0},       {{"L"}, 1, 0},
        {{"Up"}, 0, 1},      {{"W"}, 0, 1},       {{"Z"}, 0, 1},       {{"I"}, 0, 1},
        {{"Down"}, 0, -1},   {{"S"}, 0, -1},      {{"K"}, 0, -1},
        {{"Left", "Right"}, 0, 0},
        {{"Left", "D", "Up", "S"}, 0, 0},
        {{"W", "D"}, 0.70710678f, 0.70710678f},
        {{"Q", "S"}, -0.70710678f, -0.70710678f},
        {{"J", "L", "I"}, 0, 1},
    };
    Game *game = StartGame();
    Tick(); // the controller joins its lists
    for (auto const &c : cases)
    {
        std::string name;
        for (char const *k : c.keys)
            name += std::string(k) + " ";
        Player(game)->m_position = vec3(0, -50, 20);
        for (char const *k : c.keys)
            SetKey(k, true);
        Tick();
        vec3 p = Player(game)->m_position;
        float step = 180.0f * (float)kStep;
        EXPECT_NEAR(p.x, c.dx * step, 1e-4) << name;
        EXPECT_NEAR(p.y, -50 + c.dy * step, 1e-4) << name;
        EXPECT_EQ(p.z, 20.0f) << name;
        bool moving = c.dx != 0 || c.dy != 0;
        EXPECT_EQ(Player(game)->m_tile, moving ? 1 : 0) << name;
        for (char const *k : c.keys)
            SetKey(k, false);
    }
}

TEST_F(GameWorldTest, EdgesHoldTheShipWhichStillShowsItMoving)
{
    Game *game = StartGame();
    Tick();
    SetKey("Left", true);
    SetKey("Down", true);
    Tick(48); // 3 s: far more than the way to the corner
    EXPECT_EQ(Player(game)->m_position.x, -151.0f);
    EXPECT_EQ(Player(game)->m_position.y, -111.0f);
    EXPECT_EQ(Player(game)->m_tile, 1);
    SetKey("Left", false);
    SetKey("Down", false);
    SetKey("Right", true);
    SetKey("Up", true);
    Tick(48);
    EXPECT_EQ(Player(game)->m_position.x, 151.0f);
    EXPECT_EQ(Player(game)->m_position.y, 111.0f);
}

TEST_F(GameWorldTest, FireWaitsForTheFirstPickupThenLeavesAtOnce)
{
    Game *game = StartGame();
    SetKey("Space", true);
    Tick(33); // the two pickups of t = 2 are falling
    EXPECT_EQ(Shots(game).Count(), 0);
    ASSERT_GE(Pickups(game).Count(), 1);

    // Park the ship just under the last pickup; it falls onto the ship.
    Thing *pickup = Pickups(game).Last();
    Player(game)->m_position = vec3(pickup->m_position.x, pickup->m_position.y - 6.25f - 11.0f, 20);
    Tick();
    EXPECT_EQ(Ammo(game), 1);
    EXPECT_EQ(Shots(game).Count(), 0); // firing comes before the pickups
    EXPECT_EQ(Player(game)->m_tile, 0);
    vec3 at = Player(game)->m_position;
    Tick();
    ASSERT_EQ(Shots(game).Count(), 1);
    EXPECT_EQ(Ammo(game), 0);
    EXPECT_EQ(Player(game)->m_tile, 12); // chosen before it fired
    EXPECT_EQ(Shots(game)[0]->m_tile, 5);
    EXPECT_EQ(Shots(game)[0]->m_position, at);
    Tick();
    ASSERT_EQ(Shots(game).Count(), 1);
    EXPECT_EQ(Shots(game)[0]->m_position.y, at.y + 320.0f * (float)kStep);
    EXPECT_EQ(Player(game)->m_tile, 0);
}

TEST_F(GameWorldTest, PickupRadiusIsTwelveExclusive)
{
    Game *game = StartGame();
    vec3 ship = Player(game)->m_position;
    float fall = 100.0f * (float)kStep;
    // Where each pickup will be after this tick's fall.
    Thing *at12 = AddThing(Pickups(game), 6, ship + vec3(12, fall, -20));
    Thing *diag = AddThing(Pickups(game), 6, ship + vec3(-8, 8 + fall, -20)); // 11.3
    Tick();
    ASSERT_EQ(Pickups(game).Count(), 1);
    EXPECT_EQ(Pickups(game)[0], at12);
    EXPECT_EQ(Ammo(game), 1);
    (void)diag;
    EXPECT_EQ(Score(game), 0);
}

TEST_F(GameWorldTest, SecondPickupScoresAThousandAndOneShotEmptiesTheHand)
{
    Game *game = StartGame();
    vec3 ship = Player(game)->m_position;
    float fall = 100.0f * (float)kStep;
    AddThing(Pickups(game), 6, ship + vec3(0, fall, -20));
    AddThing(Pickups(game), 6, ship + vec3(0, 3 + fall, -20));
    Tick();
    EXPECT_EQ(Pickups(game).Count(), 0);
    EXPECT_EQ(Ammo(game), 2);
    EXPECT_EQ(Score(game), 1000);
    ASSERT_EQ(Popups(game).Count(), 1);
    Text *popup = Popups(game)[0];
    EXPECT_STREQ(popup->GetText().C(), "1000");
    EXPECT_EQ(popup->GetAlign(), TextAlign::Center);
    // Pickups are walked last to first: the bonus goes to the first one
    // added, caught second. The pop-up has risen once already.
    EXPECT_EQ(popup->GetPos(), vec3(ship.x, ship.y + 100.0f * (float)kStep, 50));

    SetKey("Return", true);
    Tick(3);
    EXPECT_EQ(Shots(game).Count(), 1);
    EXPECT_EQ(Ammo(game), 0);

    // Pop-ups rise at 100 a second and go once above y = 240: the 54th
    // tick takes this one from 235.25 to 241.5.
    Tick(49);
    ASSERT_EQ(Popups(game).Count(), 1);
    EXPECT_EQ(popup->GetPos().y, 235.25f);
    Tick();
    EXPECT_EQ(Popups(game).Count(), 0);
}

TEST_F(GameWorldTest, BulletRadiusIsEightExclusive)
{
    struct
    {
        vec3 offset;
        bool kills;
    } const cases[] = {
        {vec3(7.9f, 0, 0), true},
        {vec3(8, 0, 0), false},
        {vec3(0, -8, 0), false},
        {vec3(0, 7.9f, 0), true},
        {vec3(5.6f, 5.6f, 0), true},        // 7.92
        {vec3(5.7f, 5.7f, 0), false},       // 8.06
        {vec3(0, 0, 50), true},             // depth does not count
    };
    for (auto const &c : cases)
    {
        Game *game = StartGame();
        vec3 ship = Player(game)->m_position;
        Thing *bullet = AddThing(Bullets(game), 8, vec3(ship.x, ship.y, 0) + c.offset);
        Tick();
        EXPECT_EQ(Player(game)->m_dead, c.kills) << c.offset.x << "," << c.offset.y;
        ASSERT_EQ(Bullets(game).Count(), c.kills ? 0 : 1);
        ASSERT_EQ(Explosions(game).Count(), c.kills ? 1 : 0);
        if (c.kills)
            EXPECT_EQ(Explosions(game)[0]->m_position, ship);
        else
            EXPECT_EQ(Bullets(game)[0], bullet);
        Ticker::Unref(game);
        m_game = nullptr;
        Tick(3);
    }
}

TEST_F(GameWorldTest, BulletsFlyOnToOneScreenBeyondTheEdges)
{
    Game *game = StartGame();
    // 80 units a second, 5 a tick: each reaches the limit after one tick.
    Thing *down = AddThing(Bullets(game), 8, vec3(0, -235, 0), vec3(0, -80, 0));
    AddThing(Bullets(game), 8, vec3(315, 0, 0), vec3(80, 0, 0));
    AddThing(Bullets(game), 8, vec3(-315, 50, 0), vec3(-80, 0, 0));
    AddThing(Bullets(game), 8, vec3(0, 235, 0), vec3(0, 80, 0));
    game->KillPlayer(); // they go on after the ship is lost
    Tick();
    ASSERT_EQ(Bullets(game).Count(), 4); // exactly on the limit
    EXPECT_EQ(down->m_position, vec3(0, -240, 0));
    Tick();
    EXPECT_EQ(Bullets(game).Count(), 0);
}

TEST_F(GameWorldTest, AfterDeathSpawningSteeringAndFiringStop)
{
    Game *game = StartGame();
    Tick(); // one wave
    game->KillPlayer();
    game->KillPlayer();
    EXPECT_EQ(Explosions(game).Count(), 1);
    Ammo(game) = 1;
    SetKey("Space", true);
    SetKey("Right", true);
    vec3 ship = Player(game)->m_position;
    Tick(16 * 20); // past pickups at 2, 10, 18 and the wave at 16
    EXPECT_EQ(Waves(game).Count(), 1);
    EXPECT_EQ(Pickups(game).Count(), 0);
    EXPECT_EQ(Shots(game).Count(), 0);
    EXPECT_EQ(Player(game)->m_position, ship);
    // Explosions go once older than 5 seconds (their clock runs in draw
    // ticks, which this test does not run).
    ASSERT_EQ(Explosions(game).Count(), 1);
    Explosions(game)[0]->m_time = 5.0f;
    Tick();
    ASSERT_EQ(Explosions(game).Count(), 1);
    Explosions(game)[0]->m_time = 5.01f;
    Tick();
    EXPECT_EQ(Explosions(game).Count(), 0);
}

TEST_F(GameWorldTest, PickupsStillCollectOnTheWreck)
{
    Game *game = StartGame();
    game->KillPlayer();
    Ammo(game) = 1;
    vec3 ship = Player(game)->m_position;
    AddThing(Pickups(game), 6, vec3(ship.x, ship.y + 100.0f * (float)kStep, 0));
    Tick();
    EXPECT_EQ(Ammo(game), 2);
    EXPECT_EQ(Score(game), 1000);
}

TEST_F(GameWorldTest, PickupsBlinkAndFallOffTheBottom)
{
    Game *game = StartGame();
    Thing *p = AddThing(Pickups(game), 6, vec3(100, -134, 0));
    for (int i = 0; i < 4; ++i)
    {
        Tick();
        float s = (float)std::sin(15.0 * Time(game));
        if (Pickups(game).Count())
        {
            EXPECT_EQ(p->m_tile, s > 0 ? 6 : 7) << Time(game);
        }
    }
    EXPECT_EQ(Pickups(game).Count(), 0);
}

TEST_F(GameWorldTest, AMissResetsTheChain)
{
    Game *game = StartGame();
    Tick(); // the opening V is far above: y >= 192
    Wave *wave = new Wave(1, game);
    Waves(game).Push(wave);
    Ticker::Ref(wave);
    ASSERT_EQ(Things(wave).Count(), 9);
    Tick(); // the wave joins the ticks
    // Bring the three lowest enemies into the field, with idle guns.
    for (int i = 0; i < 4; ++i)
    {
        Things(wave)[i]->m_position.y = 30.0f * (float)i;
        Cooldowns(wave)[i] = 0.0;
    }
    // A column sets its x every tick: put a shot where enemy i will be
    // after the next tick, by the same rule.
    auto shoot = [&](int i) {
        Thing *enemy = Things(wave)[i];
        double t = Time(wave) + kStep;
        float x = 112.0f * (float)std::sin(0.25 * i + 0.5 * t);
        float y = enemy->m_position.y - 15.0f * (float)kStep - 320.0f * (float)kStep;
        AddThing(Shots(game), 5, vec3(x, y, 20));
    };
    int const expected[] = {100, 300, 600};
    for (int i = 0; i < 3; ++i)
    {
        shoot(i);
        Tick();
        EXPECT_TRUE(Things(wave)[i]->m_dead);
        EXPECT_EQ(Score(game), expected[i]);
        EXPECT_EQ(Multiplier(game), 100 * (i + 2));
        ASSERT_EQ(Popups(game).Count(), i + 1);
        EXPECT_STREQ(Popups(game)[i]->GetText().C(), std::to_string(100 * (i + 1)).c_str());
        Tick(); // the shot that hit goes
        EXPECT_EQ(Shots(game).Count(), 0);
    }
    EXPECT_EQ(Pickups(game).Count(), 3);

    // A miss: the shot leaves the top of the screen.
    AddThing(Shots(game), 5, vec3(-150, 130, 20));
    Tick();
    EXPECT_EQ(Shots(game).Count(), 0);
    EXPECT_EQ(Multiplier(game), 100);
    EXPECT_EQ(Score(game), 600);

    shoot(3);
    Tick();
    EXPECT_TRUE(Things(wave)[3]->m_dead);
    EXPECT_EQ(Score(game), 700);
}
