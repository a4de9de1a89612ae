// The real game binary ends cleanly on SIGTERM and SIGINT: SDL turns them
// into its quit event, the ticker winds down, exit status 0. A hang-up
// (SIGHUP, the terminal closed) is taken as SIGTERM.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "gameprocess.h"
#include "xcapture.h"

namespace
{

// Runs the game once per signal as a forked child whose stderr goes to a temporary file. The
// parent polls for the window, sends the signal, reaps the child and only then reads the log, so
// the log is complete. The verdict rests on both the exit status and the log's lines.
void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

std::string ReadFile(std::string const &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(GameBinaryTest, QuitsCleanlyOnTerminationSignals)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE(strsignal(sig));
        char path[] = "/tmp/brevandor-signal-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        pid_t pid = fork();
        if (pid == 0)
        {
            qub::test::ResetSignals();
            dup2(fd, 2);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execl(QUB_GAME_BINARY, QUB_GAME_BINARY, (char *)nullptr);
            _exit(127);
        }
        close(fd);

        // SDL installs its signal handlers before the window exists.
        bool window = false;
        for (double t = 0; t < 20 && !window; t += 0.05)
        {
            window = qub::tools::FindWindow("Brevandor") != 0;
            Sleep(0.05);
        }
        EXPECT_TRUE(window);
        Sleep(0.5);
        kill(pid, sig);

        int status = -1;
        for (double t = 0; t < 20; t += 0.05)
        {
            if (waitpid(pid, &status, WNOHANG) == pid)
                break;
            Sleep(0.05);
        }
        if (!WIFEXITED(status) && !WIFSIGNALED(status))
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        std::string const err = ReadFile(path);
        unlink(path);
        EXPECT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
        EXPECT_NE(err.find(" frames required to quit\n"), std::string::npos) << err;
        // The one expected Error line: the game ships no start-up script.
        std::string const noscript = "ERROR: could not find Lua file lua/init.lua\n";
        std::string rest = err;
        if (size_t at = rest.find(noscript); at != std::string::npos)
            rest.erase(at, noscript.size());
        EXPECT_EQ(rest.find("ERROR: "), std::string::npos) << err;
    }
}

} // namespace
