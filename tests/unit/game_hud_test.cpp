// The HUD: title, play, dying and game-over screens driven by fresh presses
// of fire, the one-second pause before "GAME OVER", and the score lines.
#include <string>

#include "camera.h"
#include "game_fixture.h"
#include "hud.h"
#include "input/d3d9input.h"
#include "scene.h"
#include "scriptedpads.h"
#include "text.h"

using namespace qub;
using gametest::GameFixture;

namespace
{

char const *const kTitle[] = {
    "BREVANDOR",
    "a game by Tembrowicks",
    "for Frovinkale 28",
    "",
    "you only get one shot! () to reload",
    "press fire to play",
    "move: W A S D   fire: Space",
};

char const *const kGameOver[] = {"", "GAME OVER", "", "", "press fire", "", ""};

} // namespace

class HudTest : public GameFixture
{
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // A scene of its own: the HUD pushes its camera there.
        m_scene = new Scene(640, 480);
        g_scene = m_scene;
        m_hud = new Hud();
    }

    void TearDown() override
    {
        // What Video's shutdown hook does in the program.
        m_scene->ReleaseDefaultCamera();
        GameFixture::TearDown();
        D3d9Input::ForgetDevicesForTest();
        EXPECT_EQ(m_scene->GetCameraCount(), 0); // the HUD popped its own
        delete m_scene;
        g_scene = nullptr;
    }

    void Fire(bool down)
    {
        SetKey("Space", down);
        Tick();
    }

    void ExpectLines(char const *const (&lines)[7])
    {
        ASSERT_EQ(Lines(m_hud).Count(), 7);
        for (int i = 0; i < 7; ++i)
            EXPECT_STREQ(Lines(m_hud)[i]->GetText().C(), lines[i]) << "line " << i;
    }

    std::string ScoreLine() const { return Scores(m_hud)[0]->GetText().C(); }
    std::string HighLine() const { return Scores(m_hud)[1]->GetText().C(); }

    Scene *m_scene = nullptr;
    Hud *m_hud = nullptr;
    // For tests that give the program a pad backend.
    test::ScriptedPads m_pads;
};

TEST_F(HudTest, LinesAndCameraAreLaidOut)
{
    float const y[] = {30, 0, -23.5f, -46.5f, -70, -90, -110};
    ASSERT_EQ(Lines(m_hud).Count(), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(Lines(m_hud)[i]->GetPos(), vec3(0, y[i], 50)) << i;
        EXPECT_EQ(Lines(m_hud)[i]->GetAlign(), TextAlign::Center) << i;
        EXPECT_STREQ(Lines(m_hud)[i]->GetText().C(), "");
    }
    ASSERT_EQ(Scores(m_hud).Count(), 2);
    EXPECT_EQ(Scores(m_hud)[0]->GetPos(), vec3(-155, 100, 50));
    EXPECT_EQ(Scores(m_hud)[0]->GetAlign(), TextAlign::Left);
    EXPECT_EQ(Scores(m_hud)[1]->GetPos(), vec3(155, 100, 50));
    EXPECT_EQ(Scores(m_hud)[1]->GetAlign(), TextAlign::Right);
    EXPECT_EQ(Screen(m_hud), Hud::ScreenReset);
    EXPECT_EQ(RunningGame(m_hud), nullptr);
    EXPECT_EQ(HighScore(m_hud), 0);
    // Held by the HUD and by the scene, where it is on top.
    EXPECT_EQ(HudCamera(m_hud)->RefCount(), 2);
    EXPECT_EQ(g_scene->GetCamera(), HudCamera(m_hud));
    mat4 view = HudCamera(m_hud)->GetView();
    mat4 proj = HudCamera(m_hud)->GetProjection();
    mat4 ortho = mat4::ortho(-160, 160, -120, 120, -100, 100);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(view[c], mat4::identity[c]) << c;
        EXPECT_EQ(proj[c], ortho[c]) << c;
    }

    Tick();
    EXPECT_EQ(Screen(m_hud), Hud::ScreenTitle);
    ExpectLines(kTitle);
    EXPECT_EQ(ScoreLine(), "SCORE 00000000");
    EXPECT_EQ(HighLine(), "HIGH 00000000");
}

TEST_F(HudTest, ScreensMoveOnFreshPressesOnly)
{
    Tick();
    Tick(5);
    EXPECT_EQ(Screen(m_hud), Hud::ScreenTitle);

    Fire(true);
    EXPECT_EQ(Screen(m_hud), Hud::ScreenPlaying);
    ASSERT_NE(RunningGame(m_hud), nullptr);
    for (Text *line : Lines(m_hud))
        EXPECT_STREQ(line->GetText().C(), "");
    Game *game = RunningGame(m_hud);
    EXPECT_EQ(game->RefCount(), 1);
    EXPECT_FALSE(game->IsAutoreleased());

    // Fire stays held through the death and the pause.
    Tick(10);
    EXPECT_EQ(Screen(m_hud), Hud::ScreenPlaying);
    game->KillPlayer();
    Tick();
    EXPECT_EQ(Screen(m_hud), Hud::ScreenDying);
    // One second to the tick is not yet more than a second.
    Tick(16);
    EXPECT_EQ(Screen(m_hud), Hud::ScreenDying);
    ExpectLines({"", "", "", "", "", "", ""});
    Tick();
    EXPECT_EQ(Screen(m_hud), Hud::ScreenGameOver);
    ExpectLines(kGameOver);

    // The held key does not leave the game-over screen.
    Tick(10);
    EXPECT_EQ(Screen(m_hud), Hud::ScreenGameOver);
    EXPECT_EQ(RunningGame(m_hud), game);

    Fire(false);
    Fire(true);
    EXPECT_EQ(Screen(m_hud), Hud::ScreenReset);
    EXPECT_EQ(RunningGame(m_hud), nullptr);
    ExpectLines(kGameOver); // the title comes one tick later
    // ...and the press that left the game does not start the next one.
    Tick();
    EXPECT_EQ(Screen(m_hud), Hud::ScreenTitle);
    ExpectLines(kTitle);
    Tick(10);
    EXPECT_EQ(Screen(m_hud), Hud::ScreenTitle);

    Fire(false);
    Fire(true);
    EXPECT_EQ(Screen(m_hud), Hud::ScreenPlaying);
    EXPECT_NE(RunningGame(m_hud), nullptr);
}

TEST_F(HudTest, HighScoreOutlivesTheGame)
{
    Tick();
    Fire(true);
    ASSERT_NE(RunningGame(m_hud), nullptr);
    Game *game = RunningGame(m_hud);
    Score(game) = 4200;
    Tick();
    EXPECT_EQ(ScoreLine(), "SCORE 00004200");
    EXPECT_EQ(HighLine(), "HIGH 00004200");

    game->KillPlayer();
    Tick();
    // Shots still in flight may score after the death.
    Score(game) = 5300;
    Tick(20);
    EXPECT_EQ(Screen(m_hud), Hud::ScreenGameOver);
    EXPECT_EQ(HighLine(), "HIGH 00005300");

    Fire(false);
    Fire(true);
    EXPECT_EQ(ScoreLine(), "SCORE 00000000");
    EXPECT_EQ(HighLine(), "HIGH 00005300");
    Tick(3); // the released game goes

    Fire(false);
    Fire(true);
    ASSERT_NE(RunningGame(m_hud), nullptr);
    Score(RunningGame(m_hud)) = 1000;
    Tick();
    EXPECT_EQ(ScoreLine(), "SCORE 00001000");
    EXPECT_EQ(HighLine(), "HIGH 00005300"); // a lower score leaves it
    Score(RunningGame(m_hud)) = 123456789;
    Tick();
    EXPECT_EQ(ScoreLine(), "SCORE 123456789");
    EXPECT_EQ(HighLine(), "HIGH 123456789");
}

TEST_F(HudTest, EveryFireKeyCounts)
{
    for (char const *key : {"Return", "Tab", "Space"})
    {
        Tick();
        ASSERT_EQ(Screen(m_hud), Hud::ScreenTitle) << key;
        SetKey(key, true);
        Tick();
        SetKey(key, false);
        ASSERT_EQ(Screen(m_hud), Hud::ScreenPlaying) << key;
        // Straight back to the title.
        RunningGame(m_hud)->KillPlayer();
        Tick(19);
        ASSERT_EQ(Screen(m_hud), Hud::ScreenGameOver);
        SetKey(key, true);
        Tick();
        SetKey(key, false);
        EXPECT_EQ(Screen(m_hud), Hud::ScreenReset) << key;
    }
}

TEST_F(HudTest, APadStartsAndReturnsAndTheControlsLineNamesIt)
{
    // Plugged in after start-up, as a player may.
    test::ScriptedPads &pads = m_pads;
    new D3d9Input(&pads);
    Tick();
    EXPECT_STREQ(Lines(m_hud)[6]->GetText().C(), kTitle[6]);
    pads.m_connected[0] = true;
    Tick(5); // the backend looks at empty slots four times a second
    EXPECT_STREQ(Lines(m_hud)[6]->GetText().C(), "move: WASD/stick   fire: Space/pad A");

    auto press = [&](uint16_t button) {
        pads.m_state[0].m_buttons = button;
        Tick(2);
        pads.m_state[0].m_buttons = 0;
        Tick(2);
    };
    press(PAD_B);
    EXPECT_EQ(Screen(m_hud), Hud::ScreenTitle) << "only A and Start count as fire";
    press(PAD_START);
    ASSERT_EQ(Screen(m_hud), Hud::ScreenPlaying);
    RunningGame(m_hud)->KillPlayer();
    Tick(19);
    ASSERT_EQ(Screen(m_hud), Hud::ScreenGameOver);
    press(PAD_A);
    EXPECT_EQ(Screen(m_hud), Hud::ScreenTitle);

    // Gone for good: the line names the keys alone again.
    pads.m_connected[0] = false;
    Tick(17);
    EXPECT_STREQ(Lines(m_hud)[6]->GetText().C(), kTitle[6]);
}

// The window closed right after fire, with no round or some rounds played
// before: the quit gives back every use of the sprite sheet, so nothing is
// poked and the dictionaries end empty. Between rounds the sheet stays for
// the next game.
class HudQuitTest : public HudTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(HudQuitTest, CloseRightAfterFireLeavesNothingHeld)
{
    Tick();
    TileSet *sheet = nullptr;
    for (int r = 0; r < GetParam(); ++r)
    {
        Fire(true);
        Fire(false);
        ASSERT_NE(RunningGame(m_hud), nullptr);
        sheet = sheet ? sheet : Tiles(RunningGame(m_hud));
        EXPECT_EQ(Tiles(RunningGame(m_hud)), sheet) << "the same sheet every round";
        RunningGame(m_hud)->KillPlayer();
        Tick(19);
        ASSERT_EQ(Screen(m_hud), Hud::ScreenGameOver);
        Fire(true);
        Fire(false);
        Tick(3);
        ASSERT_EQ(RunningGame(m_hud), nullptr);
        EXPECT_EQ(sheet->RefCount(), 1) << "kept for the next game";
    }
    // Fire, then the close on the very next tick.
    Fire(true);
    ASSERT_NE(RunningGame(m_hud), nullptr);
    m_scene->ReleaseDefaultCamera();
    Ticker::Shutdown();
    for (int i = 0; i < 200 && !Ticker::Finished(); ++i)
        Tick();
    EXPECT_TRUE(Ticker::Finished());
    for (std::string const &line : m_log.Lines())
        EXPECT_EQ(line.find("poking"), std::string::npos) << line;
    EXPECT_EQ(g_tileset_dict.UsedSlotCount(), 0);
    EXPECT_EQ(g_font_dict.UsedSlotCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(RoundsBefore, HudQuitTest, ::testing::Values(0, 1, 2));
