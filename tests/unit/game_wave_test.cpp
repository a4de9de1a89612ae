// Enemy waves: the two formations' timelines, the firing clock and its
// interval over the game, the bullet fan, and the hit tests against the
// ship and the player's shots.
#include <cmath>
#include <set>

#include "explosion.h"
#include "game_fixture.h"
#include "text.h"
#include "wave.h"

using namespace qub;
using gametest::GameFixture;
using gametest::kStep;

namespace
{

float Dt() { return (float)kStep; }

} // namespace

class WaveTest : public GameFixture
{
protected:
    // A game past its first tick, so that waves added now are ticked after
    // it, as the ones it spawns are.
    Game *StartedGame()
    {
        Game *game = StartGame();
        Tick();
        return game;
    }

    // A wave of the test's game, owned by the game as its spawn clock would.
    Wave *AddWave(int kind)
    {
        Wave *wave = new Wave(kind, m_game);
        Waves(m_game).Push(wave);
        Ticker::Ref(wave);
        return wave;
    }

    // Game time from which the spawn clocks stay quiet for a while and the
    // firing interval is the 1 s floor. The opening V (far above the field)
    // is disarmed. Call it under ASSERT_NO_FATAL_FAILURE.
    void LateInTheGame()
    {
        Time(m_game) = PrevTime(m_game) = 300.0;
        ASSERT_GE(Waves(m_game).Count(), 1);
        for (Thing *e : Things(Waves(m_game)[0]))
            e->m_dead = true;
    }
};

TEST(WaveRulesTest, FiringIntervalShrinksOverTheGame)
{
    struct
    {
        double game_time, interval;
    } const cases[] = {
        {0, 10}, {15, 9.5}, {30, 9}, {135, 5.5}, {269, 1.0333333333333332}, {270, 1}, {1000, 1},
    };
    for (auto const &c : cases)
        EXPECT_DOUBLE_EQ(Wave::FiringInterval(c.game_time), c.interval) << c.game_time;
}

TEST(WaveRulesTest, FanStepMixesFourDraws)
{
    struct
    {
        unsigned r[4];
        int step;
    } const cases[] = {
        {{0, 0, 0, 0}, -3},
        {{0, 0, 0, 3}, 0},
        {{0, 0, 0, 6}, 3},
        {{1, 0, 0, 0}, -2},                 // 2^24
        {{0x181, 0, 0, 0}, -2},             // bits above 31 are dropped
        {{32767, 32767, 32767, 32767}, -2}, // 8421631
        {{12345, 678, 9, 31000}, -1},       // 1000763416
    };
    for (auto const &c : cases)
        EXPECT_EQ(Wave::FanStep(c.r[0], c.r[1], c.r[2], c.r[3]), c.step)
            << c.r[0] << " " << c.r[1] << " " << c.r[2] << " " << c.r[3];
}

TEST_F(WaveTest, OtherKindsAreEmpty)
{
    StartGame();
    EXPECT_EQ(Things(AddWave(2)).Count(), 0);
    EXPECT_EQ(Cooldowns(AddWave(-1)).Count(), 0);
    Tick(3);
}

TEST_F(WaveTest, VSinksAndSwaysOnItsTimeline)
{
    Game *game = StartGame();
    Tick();
    ASSERT_EQ(Waves(game).Count(), 1);
    Wave *wave = Waves(game)[0];
    ASSERT_EQ(Things(wave).Count(), 9);
    ASSERT_EQ(Cooldowns(wave).Count(), 9);
    float x[9];
    for (int i = 0; i < 9; ++i)
    {
        Thing *e = Things(wave)[i];
        x[i] = (float)(i - 4) * 30.0f;
        EXPECT_EQ(e->m_position, vec3(x[i], (float)std::abs(i - 4) * 15.0f + 192.0f, 10)) << i;
        EXPECT_EQ(e->m_tile, 2);
        EXPECT_GE(Cooldowns(wave)[i], 0.0);
        EXPECT_LE(Cooldowns(wave)[i], 20.0);
    }

    // The point enters after 4.8 s, the arms' ends after 8.8 s, and the
    // point leaves at the bottom after 20.8 s.
    double enter_point = -1, enter_ends = -1, leave_point = -1;
    while (Time(wave) < 22.0)
    {
        Tick();
        double t = Time(wave);
        for (int i = 0; i < 9; ++i)
        {
            Thing *e = Things(wave)[i];
            x[i] += (float)std::sin(4.0 * t + i) * 7.5f * Dt();
            EXPECT_EQ(e->m_position.x, x[i]) << i << " at " << t;
            EXPECT_EQ(e->m_position.y, (float)std::abs(i - 4) * 15.0f + 192.0f - 15.0f * (float)t)
                << i << " at " << t;
            EXPECT_EQ(e->m_tile, std::sin(4.0 * t) > 0 ? 2 : 3) << t;
        }
        if (enter_point < 0 && Things(wave)[4]->m_position.y < 120.0f)
            enter_point = t;
        if (enter_ends < 0 && Things(wave)[0]->m_position.y < 120.0f)
        {
            enter_ends = t;
            EXPECT_LT(Things(wave)[8]->m_position.y, 120.0f);
        }
        if (leave_point < 0 && Things(wave)[4]->m_position.y < -120.0f)
            leave_point = t;
    }
    EXPECT_EQ(enter_point, 4.8125);
    EXPECT_EQ(enter_ends, 8.8125);
    EXPECT_EQ(leave_point, 20.8125);
}

TEST_F(WaveTest, ColumnWindsDownOnItsTimeline)
{
    Game *game = StartGame();
    Wave *wave = AddWave(1);
    ASSERT_EQ(Things(wave).Count(), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(Things(wave)[i]->m_position, vec3(0, (float)i * 30.0f + 144.0f, 10)) << i;
        EXPECT_EQ(Things(wave)[i]->m_tile, 10);
    }
    double enter_lowest = -1, enter_highest = -1;
    while (Time(wave) < 18.0)
    {
        Tick();
        double t = Time(wave);
        for (int i = 0; i < 9; ++i)
        {
            Thing *e = Things(wave)[i];
            EXPECT_EQ(e->m_position.x, 112.0f * (float)std::sin(0.25 * i + 0.5 * t)) << i;
            EXPECT_EQ(e->m_position.y, (float)i * 30.0f + 144.0f - 15.0f * (float)t) << i;
            EXPECT_EQ(e->m_tile, std::sin(4.0 * t) > 0 ? 10 : 11);
        }
        if (enter_lowest < 0 && Things(wave)[0]->m_position.y < 120.0f)
            enter_lowest = t;
        if (enter_highest < 0 && Things(wave)[8]->m_position.y < 120.0f)
            enter_highest = t;
    }
    EXPECT_EQ(enter_lowest, 1.625);
    EXPECT_EQ(enter_highest, 17.625);
    (void)game;
}

TEST_F(WaveTest, EnemiesFireOnlyStrictlyInsideTheField)
{
    Game *game = StartedGame();
    ASSERT_NO_FATAL_FAILURE(LateInTheGame());
    Wave *wave = AddWave(0);
    ASSERT_EQ(Things(wave).Count(), 9);
    Tick(); // joins
    float sink = 15.0f * Dt();
    struct
    {
        float y; // after this tick's sinking
        bool fires;
    } const cases[] = {
        {120.0f, false}, {119.9375f, true}, {0.0f, true}, {-119.9375f, true}, {-120.0f, false},
        {-200.0f, false}, {300.0f, false},
    };
    for (int i = 0; i < 7; ++i)
    {
        Things(wave)[i]->m_position.y = cases[i].y + sink;
        Cooldowns(wave)[i] = 50.0; // long overdue
    }
    Things(wave)[7]->m_position.y = 200; // out of the way
    Things(wave)[8]->m_position.y = 200;
    Player(game)->m_position.x = -150; // out of the way of the fan
    Tick();
    int fired = 0;
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(Cooldowns(wave)[i] == 0.0, cases[i].fires) << cases[i].y;
        fired += cases[i].fires;
    }
    ASSERT_EQ(Bullets(game).Count(), fired);
    // The bullet leaves from where the enemy was when it fired, on depth 0.
    Thing *b = Bullets(game)[0];
    EXPECT_EQ(b->m_tile, 8);
    EXPECT_EQ(b->m_position.y, 119.9375f);
    EXPECT_EQ(b->m_position.z, 0.0f);
    EXPECT_EQ(b->RefCount(), 1);
    EXPECT_FALSE(b->IsAutoreleased());
}

TEST_F(WaveTest, FiringClockMustExceedTheInterval)
{
    Game *game = StartedGame();
    ASSERT_GE(Waves(game).Count(), 1);
    for (Thing *e : Things(Waves(game)[0]))
        e->m_dead = true;
    struct
    {
        double game_time;  // after the tick
        double cooldown;   // after the tick
        bool fires;
    } const cases[] = {
        {300, 1.0, false}, // equal is not enough
        {300, 1.0625, true},
        {30, 9.0, false},
        {30, 9.0625, true},
        {135, 5.5, false},
        {135, 5.5625, true},
    };
    for (auto const &c : cases)
    {
        Time(game) = PrevTime(game) = c.game_time - kStep;
        Wave *wave = AddWave(1);
        ASSERT_EQ(Things(wave).Count(), 9);
        Tick(); // the wave joins; its first tick
        for (int i = 0; i < 9; ++i)
            Things(wave)[i]->m_position.y = 500; // idle
        Things(wave)[0]->m_position.y = 50;
        Cooldowns(wave)[0] = c.cooldown - kStep;
        Time(game) = PrevTime(game) = c.game_time - kStep;
        int before = Bullets(game).Count();
        Tick();
        EXPECT_EQ(Bullets(game).Count() - before, c.fires ? 1 : 0)
            << c.game_time << " " << c.cooldown;
        for (Thing *e : Things(wave))
            e->m_dead = true;
    }
}

TEST_F(WaveTest, NoFireFromTheDeadOrAtTheDead)
{
    Game *game = StartedGame();
    ASSERT_NO_FATAL_FAILURE(LateInTheGame());
    Wave *wave = AddWave(0);
    ASSERT_EQ(Things(wave).Count(), 9);
    Tick(); // joins
    for (int i = 0; i < 9; ++i)
    {
        Things(wave)[i]->m_position.y = 50;
        Cooldowns(wave)[i] = 50.0;
    }
    Things(wave)[3]->m_dead = true;
    Tick();
    EXPECT_EQ(Bullets(game).Count(), 8);
    EXPECT_EQ(Cooldowns(wave)[3], 50.0 + kStep); // its clock runs on

    for (int i = 0; i < 9; ++i)
        Cooldowns(wave)[i] = 50.0;
    game->KillPlayer();
    Tick();
    EXPECT_EQ(Bullets(game).Count(), 8);
}

TEST_F(WaveTest, BulletsFanOutInSevenDirections)
{
    Game *game = StartedGame();
    ASSERT_NO_FATAL_FAILURE(LateInTheGame());
    Wave *wave = AddWave(0);
    ASSERT_EQ(Things(wave).Count(), 9);
    Tick(); // joins
    Player(game)->m_position = vec3(-151, -111, 20);
    std::set<int> seen;
    for (int n = 0; n < 40; ++n)
    {
        for (int i = 0; i < 9; ++i)
        {
            Things(wave)[i]->m_position.y = 60; // keep them in the field
            Cooldowns(wave)[i] = 50.0;
        }
        Tick();
        ASSERT_FALSE(Player(game)->m_dead);
        // Last tick's were dropped before these were fired.
        ASSERT_EQ(Bullets(game).Count(), 9);
        for (int b = 0; b < 9; ++b)
        {
            Thing *bullet = Bullets(game)[b];
            vec3 v = bullet->m_velocity;
            EXPECT_NEAR(length(v), 80.0f, 1e-3);
            EXPECT_EQ(v.z, 0.0f);
            double k = (std::atan2(v.y, v.x) + M_PI / 2) / 0.2;
            EXPECT_NEAR(k, std::round(k), 1e-4);
            EXPECT_GE(std::round(k), -3);
            EXPECT_LE(std::round(k), 3);
            seen.insert((int)std::round(k));
            // Send it off the field: the game drops it on its next tick.
            bullet->m_position.x = 1000;
        }
    }
    EXPECT_EQ(seen.size(), 7u);
}

TEST_F(WaveTest, FanEdgesAndCentre)
{
    // The directions themselves, as a bullet gets them: straight down, and
    // 0.6 rad to the right of it.
    float a0 = 0.2f * 0 - F_PI / 2.0f;
    float a3 = 0.2f * 3 - F_PI / 2.0f;
    EXPECT_NEAR(80.0f * std::cos(a0), 0.0f, 1e-4);
    EXPECT_NEAR(80.0f * std::sin(a0), -80.0f, 1e-4);
    EXPECT_NEAR(80.0f * std::cos(a3), 45.17f, 0.01);
    EXPECT_NEAR(80.0f * std::sin(a3), -66.03f, 0.01);
}

TEST_F(WaveTest, ShotsHitAtLessThanTwelve)
{
    Game *game = StartGame();
    Wave *wave = AddWave(0);
    ASSERT_EQ(Things(wave).Count(), 9);
    Thing *e = Things(wave)[0];
    e->m_position = vec3(40, 40, 10);
    struct
    {
        vec3 shot;
        bool hits;
    } const cases[] = {
        {vec3(52, 40, 20), false}, {vec3(51.9f, 40, 20), true}, {vec3(40, 28, 20), false},
        {vec3(48, 48, 20), true},  {vec3(40, 40, -90), true},
    };
    for (auto const &c : cases)
    {
        e->m_dead = false;
        Thing *shot = AddThing(Shots(game), 5, c.shot);
        wave->Collide(e);
        EXPECT_EQ(e->m_dead, c.hits) << c.shot.x << "," << c.shot.y;
        EXPECT_EQ(shot->m_dead, c.hits);
        shot->m_dead = true;
    }
}

TEST_F(WaveTest, AHitExplodesDropsAPickupAndScoresTheChain)
{
    Game *game = StartGame();
    Wave *wave = AddWave(0);
    ASSERT_EQ(Things(wave).Count(), 9);
    Thing *e = Things(wave)[2];
    e->m_position = vec3(-30, 20, 10);
    Thing *far = AddThing(Shots(game), 5, vec3(100, 20, 20));
    Thing *spent = AddThing(Shots(game), 5, vec3(-30, 20, 20));
    spent->m_dead = true;
    Thing *first = AddThing(Shots(game), 5, vec3(-28, 25, 20));
    Thing *second = AddThing(Shots(game), 5, vec3(-31, 18, 20));
    Multiplier(game) = 300;
    Score(game) = 50;
    wave->Collide(e);

    EXPECT_TRUE(e->m_dead);
    EXPECT_TRUE(first->m_dead);
    EXPECT_FALSE(second->m_dead); // one enemy takes one shot
    EXPECT_FALSE(far->m_dead);
    EXPECT_EQ(Score(game), 350);
    EXPECT_EQ(Multiplier(game), 400);
    ASSERT_EQ(Explosions(game).Count(), 1);
    EXPECT_EQ(Explosions(game)[0]->m_position, e->m_position);
    ASSERT_EQ(Pickups(game).Count(), 1);
    EXPECT_EQ(Pickups(game)[0]->m_position, vec3(-30, 20, 0));
    EXPECT_EQ(Pickups(game)[0]->m_tile, 6);
    ASSERT_EQ(Popups(game).Count(), 1);
    EXPECT_STREQ(Popups(game)[0]->GetText().C(), "300");
    EXPECT_EQ(Popups(game)[0]->GetPos(), vec3(-30, 20, 50));
    EXPECT_EQ(Popups(game)[0]->GetAlign(), TextAlign::Center);

    // A dead enemy is not tested again.
    wave->Collide(e);
    EXPECT_FALSE(second->m_dead);
    EXPECT_EQ(Score(game), 350);
    EXPECT_FALSE(Player(game)->m_dead);
}

TEST_F(WaveTest, RammingTheShipKillsBothAndScoresNothing)
{
    Game *game = StartGame();
    Wave *wave = AddWave(1);
    ASSERT_EQ(Things(wave).Count(), 9);
    vec3 ship = Player(game)->m_position;
    Thing *at12 = Things(wave)[0];
    at12->m_position = ship + vec3(0, 12, -10);
    Thing *ram = Things(wave)[1];
    ram->m_position = ship + vec3(11.9f, 0, -10);
    Thing *shot = AddThing(Shots(game), 5, ram->m_position);

    wave->Collide(at12);
    EXPECT_FALSE(at12->m_dead);
    EXPECT_FALSE(Player(game)->m_dead);

    wave->Collide(ram);
    EXPECT_TRUE(ram->m_dead);
    EXPECT_TRUE(Player(game)->m_dead);
    EXPECT_FALSE(shot->m_dead);
    EXPECT_EQ(Score(game), 0);
    EXPECT_EQ(Multiplier(game), 100);
    EXPECT_EQ(Pickups(game).Count(), 0);
    EXPECT_EQ(Popups(game).Count(), 0);
    // The enemy's and the ship's.
    ASSERT_EQ(Explosions(game).Count(), 2);
    EXPECT_EQ(Explosions(game)[0]->m_position, ram->m_position);
    EXPECT_EQ(Explosions(game)[1]->m_position, ship);

    // With the ship gone, enemies no longer ram its wreck, but shots in
    // flight still score.
    Thing *late = AddThing(Shots(game), 5, at12->m_position + vec3(0, -3, 10));
    wave->Collide(at12);
    EXPECT_TRUE(at12->m_dead);
    EXPECT_FALSE(shot->m_dead); // 16.9 away
    EXPECT_TRUE(late->m_dead);
    EXPECT_EQ(Score(game), 100);
    EXPECT_EQ(Pickups(game).Count(), 1);
    EXPECT_EQ(Explosions(game).Count(), 3);
}

TEST_F(WaveTest, DeadEnemiesSinkOnAndAreKept)
{
    Game *game = StartedGame();
    Wave *wave = AddWave(0);
    ASSERT_EQ(Things(wave).Count(), 9);
    Tick();
    Things(wave)[4]->m_dead = true;
    float y = Things(wave)[4]->m_position.y;
    Tick(16);
    ASSERT_EQ(Things(wave).Count(), 9);
    EXPECT_EQ(Things(wave)[4]->m_position.y, y - 15.0f);
    (void)game;
}

TEST_F(WaveTest, AReleasedGameLeavesNothingReachingBack)
{
    Game *game = StartGame();
    Ammo(game) = 1;
    Tick(); // the opening V
    Wave *wave = AddWave(1);
    ASSERT_EQ(Things(wave).Count(), 9);
    Tick();
    AddThing(Shots(game), 5, vec3(0, 0, 20));
    AddThing(Bullets(game), 8, vec3(100, 0, 0), vec3(0, -80, 0));
    AddThing(Pickups(game), 6, vec3(-100, 100, 0));
    game->AddExplosion(vec3(5, 5, 0));
    // The test keeps one enemy alive past its wave and game.
    Thing *kept = Things(wave)[5];
    Ticker::Ref(kept);
    Tick();

    Ticker::Unref(game);
    m_game = nullptr;
    // Game, then waves, then their enemies go over the next game ticks;
    // under ASan a tick reaching into a deleted game fails here.
    Tick(6);
    EXPECT_TRUE(kept->m_dead);
    EXPECT_EQ(kept->RefCount(), 1);
    Ticker::Unref(kept);
    Tick(3);
}
