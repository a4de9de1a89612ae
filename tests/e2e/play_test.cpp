// A whole round as a player plays it: the title screen, fire to start, the
// ship flying, a game that the first waves end, "GAME OVER", fire back to
// the title, and the close button. Every screen is checked on the window's
// pixels and saved under the build folder.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "e2eframes.h"
#include "gameprocess.h"
#include "screen.h"

using qub::test::GameProcess;
using qub::tools::Shot;
using namespace qub::test;

TEST(PlayTest, TitleStartMoveGameOverAndBack)
{
    GameProcess game(QUB_GAME_BINARY);
    ASSERT_TRUE(game.WaitForWindow()) << game.Stderr();
    GameProcess::Sleep(1.0);

    Shot title;
    ASSERT_TRUE(SaveScreen(game, "1-title", title));
    EXPECT_GT(CountIf(title, TextLine(30.0f, 9), White), 100) << "BREVANDOR";
    EXPECT_GT(CountIf(title, TextLine(-70.0f, 35), White), 300) << "the one-shot hint";
    EXPECT_GT(CountIf(title, Box{Px(-155), Py(108), Px(-155 + 14 * 8), Py(100)}, White), 100) << "SCORE";
    EXPECT_EQ(CountIf(title, kField, Star), 0) << "no starfield on the title screen";
    EXPECT_EQ(CountIf(title, kField, [](uint32_t c) { return c && !White(c); }), 0)
        << "nothing but white text on black: no ship, no stars";

    game.Tap("space");
    GameProcess::Sleep(0.7);
    Shot play;
    ASSERT_TRUE(SaveScreen(game, "2-play", play));
    EXPECT_EQ(CountIf(play, TextLine(30.0f, 9), White), 0) << "title lines cleared";
    EXPECT_GT(CountIf(play, kField, Star), 200) << "the starfield scrolls behind the play";
    double x0 = ShipX(play);
    EXPECT_NEAR(x0, Px(0.0f), 12.0) << "the ship starts at the bottom centre";

    // 180 units a second: half a second to the left is about 180 pixels.
    game.Tap("Left", 0.5);
    GameProcess::Sleep(0.2);
    Shot moved;
    ASSERT_TRUE(SaveScreen(game, "3-moved-left", moved));
    double x1 = ShipX(moved);
    EXPECT_LT(x1, x0 - 100.0) << "the ship flew left";
    EXPECT_GT(x1, 0.0);

    // Back to the centre: the first V's point meets a ship there after
    // about 19 s, if a bullet has not hit it before.
    game.Tap("Right", 0.5);
    Shot over;
    bool gameover = false;
    for (int i = 0; i < 80 && !gameover; ++i)
    {
        GameProcess::Sleep(0.5);
        ASSERT_TRUE(game.Capture(over));
        gameover = GameOverShown(over);
    }
    ASSERT_TRUE(gameover) << "no GAME OVER within 40 s";
    SaveScreen(game, "4-game-over", over);
    EXPECT_GT(CountIf(over, kField, Star), 200) << "the game goes on behind the message";

    game.Tap("space");
    GameProcess::Sleep(0.7);
    Shot again;
    ASSERT_TRUE(SaveScreen(game, "5-title-again", again));
    EXPECT_GT(CountIf(again, TextLine(30.0f, 9), White), 100) << "back on the title";
    EXPECT_GT(CountIf(again, TextLine(-90.0f, 18), White), 100) << "press fire to play";
    EXPECT_EQ(CountIf(again, kField, Star), 0) << "the game was released";

    EXPECT_EQ(game.Close(), 0) << game.Stderr();
    std::string err = game.Stderr();
    EXPECT_EQ(err.find("assertion at"), std::string::npos) << err;
    EXPECT_EQ(err.find("could not load"), std::string::npos) << err;
    EXPECT_NE(err.find("frames required to quit\n"), std::string::npos) << err;
}

// A round started and closed at once, and a round played a while before the
// close: either way the quit gives every reference back, with no Error line.
TEST(PlayTest, CloseRightAfterFireOrLaterQuitsCleanly)
{
    for (double wait : {0.0, 0.3, 2.0})
    {
        SCOPED_TRACE(wait);
        GameProcess game(QUB_GAME_BINARY);
        ASSERT_TRUE(game.WaitForWindow()) << game.Stderr();
        GameProcess::Sleep(1.0);
        game.Tap("space", 0.05);
        GameProcess::Sleep(wait);
        EXPECT_EQ(game.Close(), 0) << game.Stderr();
        std::string err = game.Stderr();
        // The data holds no start-up script; no other Error line may show.
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);)
        {
            if (line.rfind("ERROR", 0) == 0)
            {
                EXPECT_EQ(line, "ERROR: could not find Lua file lua/init.lua") << err;
            }
        }
        EXPECT_NE(err.find("frames required to quit\n"), std::string::npos) << err;
    }
}
