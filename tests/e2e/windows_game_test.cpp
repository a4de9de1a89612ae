// The Windows build of the game, run under Wine and read back from its
// window as the Linux game is: the title in the real font, a round started
// with the fire key (the real sprite sheet), the close button, status 0.
// Runs when QUB_WINDOWS_GAME names the exe (make test-windows sets it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gameprocess.h"
#include "screen.h"

using namespace qub::test;
using qub::tools::Shot;

namespace
{

// Wine draws the frame and caption of a window that no window manager
// decorates inside the X window itself: the game's 640 x 480 is the client
// area, framed evenly at the sides and the bottom.
Shot ClientArea(Shot const &window)
{
    Shot client;
    int border = (window.width - 640) / 2, top = window.height - 480 - border;
    if (border < 0 || top < 0)
        return client;
    client.width = 640;
    client.height = 480;
    client.rgba.resize((size_t)640 * 480 * 4);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640 * 4; ++x)
            client.rgba[(size_t)y * 640 * 4 + x] = window.rgba[((size_t)(y + top) * window.width + border) * 4 + x];
    return client;
}

} // namespace

TEST(WindowsGameTest, TitleStartAndClose)
{
    char const *exe = getenv("QUB_WINDOWS_GAME");
    if (!exe || !*exe)
        GTEST_SKIP() << "QUB_WINDOWS_GAME is not set";
    Launch launch;
    launch.args = {exe};
    GameProcess game(QUB_SOURCE_DIR "scripts/with-wine", launch);
    // Wine's first window of a run takes a while.
    ASSERT_TRUE(game.WaitForWindow(120.0)) << game.Stderr();
    GameProcess::Sleep(2.0);

    Shot window;
    ASSERT_TRUE(game.CaptureTo(std::string(QUB_BINARY_DIR) + "windows-title.png", &window));
    Shot title = ClientArea(window);
    ASSERT_EQ(title.width, 640) << window.width << " x " << window.height;
    EXPECT_GT(CountIf(title, TextLine(30.0f, 9), White), 100) << "BREVANDOR in the game's font";
    EXPECT_GT(CountIf(title, TextLine(-70.0f, 35), White), 300) << "the one-shot hint";

    game.Tap("space", 0.2);
    GameProcess::Sleep(1.0);
    ASSERT_TRUE(game.CaptureTo(std::string(QUB_BINARY_DIR) + "windows-play.png", &window));
    Shot play = ClientArea(window);
    EXPECT_EQ(CountIf(play, TextLine(30.0f, 9), White), 0) << "title lines cleared";
    EXPECT_GT(CountIf(play, kField, Star), 200) << "the starfield";
    EXPECT_NEAR(ShipX(play), Px(0.0f), 12.0) << "the ship from the sprite sheet, bottom centre";

    EXPECT_EQ(game.Close(60.0), 0) << game.Stderr();
}
