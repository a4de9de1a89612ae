// The real game binary: it opens its window, shows frames, and closing the
// window quits it cleanly.
#include <gtest/gtest.h>

#include "gameprocess.h"

using qub::test::GameProcess;

TEST(GameBinaryTest, OpensWindowAndQuitsOnClose)
{
    GameProcess game(QUB_GAME_BINARY);
    ASSERT_TRUE(game.WaitForWindow()) << game.Stderr();
    GameProcess::Sleep(1.0);

    qub::tools::Shot shot;
    ASSERT_TRUE(game.Capture(shot));
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 480);

    EXPECT_EQ(game.Close(), 0) << game.Stderr();
    std::string err = game.Stderr();
    EXPECT_NE(err.find("frames required to quit\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("assertion at"), std::string::npos) << err;
}
