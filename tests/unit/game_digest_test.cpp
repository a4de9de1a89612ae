// The whole game's behaviour in one number: scripted rounds through the HUD
// (title, play, death, game over, back), then a long invincible game, with
// game and draw ticks on the GL recorder, and every tick's state (screens,
// lines, score, every thing's position, tile and flag, every wave's clocks)
// folded into a digest. A change to the game's rules, to the order or the
// number of its rand() draws, or to what a tick touches changes it; a
// refactoring must not.
//
// The recorded value holds for glibc's rand() and libm (Linux only: the
// Windows and browser suites leave this file out). When a change of the
// rules is meant, the failure prints the new value to record.
#include <cstdint>
#include <cstring>

#include "explosion.h"
#include "input/d3d9input.h"
#include "game_fixture.h"
#include "glrecording.h"
#include "hud.h"
#include "scene.h"
#include "text.h"
#include "tickerdrain.h"

using namespace qub;
using gametest::GameFixture;

namespace
{

// FNV-1a, 64 bits.
class Digest
{
public:
    void Bytes(void const *data, size_t n)
    {
        auto const *p = static_cast<unsigned char const *>(data);
        for (size_t i = 0; i < n; ++i)
            m_value = (m_value ^ p[i]) * 0x100000001b3ull;
    }
    template <typename T>
    void Add(T const &v)
    {
        Bytes(&v, sizeof v);
    }
    void Add(String const &s) { Bytes(s.C(), (size_t)s.Count() + 1); }
    void Add(vec3 v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 0xcbf29ce484222325ull;
};

} // namespace

class GameDigestTest : public GameFixture
{
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        test::RecordedGl::ResetState();
        m_hud = new Hud();
    }

    void TearDown() override
    {
        g_scene->ReleaseDefaultCamera();
        Game::SetInvincibleForTest(false);
        GameFixture::TearDown();
        D3d9Input::ForgetDevicesForTest();
        test::RecordedGl::End();
    }

    void Frame()
    {
        m_clock.Advance(gametest::kStep);
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
        Gl::Recorder::ClearCalls();
        Fold();
    }

    void Fold()
    {
        m_digest.Add(Screen(m_hud));
        m_digest.Add(HighScore(m_hud));
        for (Text *t : Lines(m_hud))
            m_digest.Add(t->GetText());
        for (Text *t : Scores(m_hud))
            m_digest.Add(t->GetText());
        Game *g = RunningGame(m_hud);
        m_digest.Add(g != nullptr);
        if (!g)
            return;
        m_digest.Add(Time(g));
        m_digest.Add(PrevTime(g));
        m_digest.Add(Ammo(g));
        m_digest.Add(Score(g));
        m_digest.Add(Multiplier(g));
        AddThing(Player(g));
        for (Array<Thing *> *list : {&Shots(g), &Bullets(g), &Pickups(g)})
        {
            m_digest.Add(list->Count());
            for (Thing *t : *list)
                AddThing(t);
        }
        m_digest.Add(Explosions(g).Count());
        for (Explosion *e : Explosions(g))
        {
            m_digest.Add(e->m_position);
            m_digest.Add(e->m_time);
        }
        m_digest.Add(Popups(g).Count());
        for (Text *t : Popups(g))
        {
            m_digest.Add(t->GetText());
            m_digest.Add(t->GetPos());
        }
        m_digest.Add(Waves(g).Count());
        for (Wave *w : Waves(g))
        {
            m_digest.Add(Time(w));
            m_digest.Add(Kind(w));
            for (Thing *t : Things(w))
                AddThing(t);
            for (double c : Cooldowns(w))
                m_digest.Add(c);
        }
    }

    void AddThing(Thing *t)
    {
        m_digest.Add(t->m_position);
        m_digest.Add(t->m_velocity);
        m_digest.Add(t->m_tile);
        m_digest.Add(t->m_dead);
    }

    // The player's hands: a pattern of moves that sweeps the field, and
    // fire pressed and released in turn, so every screen moves on.
    void Keys(int frame)
    {
        static char const *const moves[][2] = {
            {"Left", nullptr}, {"Up", "Right"}, {"Down", nullptr}, {"Right", nullptr},
            {nullptr, nullptr}, {"A", "W"},     {"L", "K"},        {"Left", "Right"},
        };
        int step = frame / 40 % 8, prev = (frame + 8 * 40 - 1) / 40 % 8;
        for (char const *key : moves[prev])
            if (key)
                SetKey(key, false);
        for (char const *key : moves[step])
            if (key)
                SetKey(key, true);
        SetKey("Space", frame % 12 < 6);
    }

    Hud *m_hud = nullptr;
    Digest m_digest;
};

TEST_F(GameDigestTest, ScriptedRoundsGiveTheRecordedDigest)
{
    int frame = 0;
    // Five minutes of rounds: the ship dies, the game ends, a new one starts.
    for (; frame < 16 * 300; ++frame)
    {
        Keys(frame);
        Frame();
    }
    // Then, from the next title on, a ship that never dies, for twelve
    // minutes: the waves pile up and fire every second.
    while (Screen(m_hud) != Hud::ScreenTitle)
    {
        Keys(frame++);
        Frame();
    }
    Game::SetInvincibleForTest(true);
    for (int end = frame + 16 * 720; frame < end; ++frame)
    {
        Keys(frame);
        Frame();
    }
    ASSERT_NE(RunningGame(m_hud), nullptr);
    EXPECT_GT(Waves(RunningGame(m_hud)).Count(), 40);

    constexpr uint64_t kRecorded = 0x9e891f257e5b4401;
    EXPECT_EQ(m_digest.Value(), kRecorded) << "the game's behaviour changed; if that is meant, record 0x"
                                           << std::hex << m_digest.Value();
}
