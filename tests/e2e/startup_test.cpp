// The real game binary: it opens its window, shows frames, and closing the
// window quits it cleanly; it asks Mesa's software rasteriser for a few
// threads only.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

namespace
{

// How many of llvmpipe's rasteriser threads ("llvmpipe-N") the process has.
int RasteriserThreads(int pid)
{
    int n = 0;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *d = opendir(dir.c_str()))
    {
        while (dirent *e = readdir(d))
        {
            std::ifstream comm(dir + "/" + e->d_name + "/comm");
            std::string name;
            if (std::getline(comm, name) && name.rfind("llvmpipe-", 0) == 0)
                ++n;
        }
        closedir(d);
    }
    return n;
}

} // namespace

// A 640 x 480 frame keeps no more than four of Mesa's software rasteriser
// threads busy; the game asks for four unless the user said otherwise.
TEST(GameBinaryTest, AsksForFewRasteriserThreadsUnlessTheUserSetThem)
{
    if (std::thread::hardware_concurrency() <= 4)
        GTEST_SKIP() << "no more cores than the game asks for";
    struct Case
    {
        std::vector<std::string> env;
        int threads;
    } const cases[] = {{{}, 4}, {{"LP_NUM_THREADS=2"}, 2}};
    for (Case const &c : cases)
    {
        qub::test::Launch launch;
        launch.env = c.env;
        if (c.env.empty())
            launch.unset = {"LP_NUM_THREADS"};
        GameProcess game(QUB_GAME_BINARY, launch);
        ASSERT_TRUE(game.WaitForWindow()) << game.Stderr();
        int threads = RasteriserThreads(game.Pid());
        if (!threads && c.env.empty())
        {
            game.Close();
            GTEST_SKIP() << "not drawn by llvmpipe";
        }
        EXPECT_EQ(threads, c.threads) << (c.env.empty() ? "default" : c.env[0]);
        EXPECT_EQ(game.Close(), 0) << game.Stderr();
    }
}
