// The real game binary: it opens its window, shows frames, and closing the
// window quits it cleanly; it asks Mesa's software rasteriser for a few
// threads only, and X for no compose table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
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

// The game reads keys, never text: Xlib's compose table is not parsed when
// SDL opens its input method, unless the user names one. The table is a
// FIFO here: opening it for reading waits for a writer, which this test
// only becomes once it sees a reader there.
TEST(GameBinaryTest, ReadsNoComposeTableUnlessTheUserNamesOne)
{
    char dir[] = "/tmp/qub-compose-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string table = std::string(dir) + "/.XCompose";
    ASSERT_EQ(mkfifo(table.c_str(), 0600), 0);

    struct Case
    {
        std::vector<std::string> env;
        bool read;
    } const cases[] = {{{"HOME=" + std::string(dir)}, false}, {{"XCOMPOSEFILE=" + table}, true}};
    for (Case const &c : cases)
    {
        qub::test::Launch launch;
        launch.env = c.env;
        if (!c.read)
            launch.unset = {"XCOMPOSEFILE"};
        GameProcess game(QUB_GAME_BINARY, launch);
        // Xlib may open the table more than once: every reader gets its
        // empty table, until the window shows.
        bool reader = false, shown = false;
        for (int i = 0; i < 400 * qub::test::kPatience && !shown && game.Running(); ++i)
        {
            int fd = open(table.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                reader = true;
                close(fd);
            }
            shown = game.WaitForWindow(0.01);
        }
        EXPECT_EQ(reader, c.read) << c.env[0];
        ASSERT_TRUE(shown) << c.env[0] << ": " << game.Stderr();
        EXPECT_EQ(game.Close(), 0) << game.Stderr();
    }
    unlink(table.c_str());
    rmdir(dir);
}
