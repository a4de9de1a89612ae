/*
 * Starts the game in a child made by fork and exec, with its standard error normally sent to a
 * temporary file, and drives it from outside through its window and the xdotool program.
 * WaitForWindow has to succeed before Capture can, as it sets m_window. Running is the one place
 * that collects the game's exit status; Wait, Close, WaitForWindow and the destructor learn of its
 * end through it.
 */
#include "gameprocess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qub::test
{

namespace
{

void Xdotool(std::vector<std::string> const &args)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>("xdotool"));
        for (auto const &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execvp("xdotool", argv.data());
        _exit(127);
    }
    // Waiting for the tool to end keeps the events of successive calls in order.
    int status;
    waitpid(pid, &status, 0);
}

} // namespace

void ResetSignals()
{
    // Ignored signals and the blocked mask outlive exec, so both are reset here. SIGKILL and
    // SIGSTOP cannot be changed; signal just fails on them.
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

GameProcess::GameProcess(std::string const &binary, std::vector<std::string> const &env)
  : GameProcess(binary, Launch{env, {}, "", false, {}})
{
}

GameProcess::GameProcess(std::string const &binary, Launch const &launch)
{
    char tmpl[] = "/tmp/brevandor-e2e-XXXXXX";
    int fd = mkstemp(tmpl);
    m_stderr_path = tmpl;
    m_pid = fork();
    if (m_pid == 0)
    {
        ResetSignals();
        // putenv keeps the pointer, not a copy; the strings live on in launch until exec. The
        // names in unset are removed afterwards, so they win over env.
        for (auto const &e : launch.env)
            putenv(const_cast<char *>(e.c_str()));
        for (auto const &name : launch.unset)
            unsetenv(name.c_str());
        // Status 126 tells a working directory that cannot be entered from a failed exec, which
        // gives 127.
        if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0)
            _exit(126);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (launch.closed_stderr)
            close(2);
        else
            dup2(launch.stderr_fd >= 0 ? launch.stderr_fd : fd, 2);
        if (launch.stderr_fd > 2)
            close(launch.stderr_fd);
        close(fd);
        if (null > 2)
            close(null);
        std::vector<char *> argv;
        for (std::string const &w : launch.wrapper)
            argv.push_back(const_cast<char *>(w.c_str()));
        argv.push_back(const_cast<char *>(binary.c_str()));
        for (std::string const &a : launch.args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fd);
}

GameProcess::~GameProcess()
{
    if (Running())
    {
        kill(m_pid, SIGKILL);
        Wait(5.0);
    }
    unlink(m_stderr_path.c_str());
}

void GameProcess::Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool GameProcess::WaitForWindow(double seconds)
{
    // t adds up the sleeps alone, so the real wait is longer by the time the calls take.
    for (double t = 0; t < seconds * kPatience; t += 0.05)
    {
        if (!Running())
            return false;
        m_window = tools::FindWindow("Brevandor");
        if (m_window)
        {
            // No window manager runs: give the window the keyboard focus and
            // put the pointer over it.
            Xdotool({"windowfocus", "--sync", std::to_string(m_window)});
            Xdotool({"mousemove", "--window", std::to_string(m_window), "320", "240"});
            return true;
        }
        Sleep(0.05);
    }
    return false;
}

void GameProcess::KeyDown(std::string const &key) { Xdotool({"keydown", key}); }
void GameProcess::KeyUp(std::string const &key) { Xdotool({"keyup", key}); }

void GameProcess::Tap(std::string const &key, double hold_seconds)
{
    KeyDown(key);
    Sleep(hold_seconds);
    KeyUp(key);
}

bool GameProcess::Capture(tools::Shot &shot) { return m_window && tools::Capture(m_window, shot); }

bool GameProcess::CaptureTo(std::string const &png_path, tools::Shot *out)
{
    tools::Shot shot;
    if (!Capture(shot))
        return false;
    // The caller gets the picture even when the PNG cannot be saved; only a failed capture leaves
    // *out untouched.
    bool ok = tools::SavePng(shot, png_path);
    if (out)
        *out = std::move(shot);
    return ok;
}

int GameProcess::Close(double seconds)
{
    if (m_window)
        tools::CloseWindow(m_window);
    return Wait(seconds);
}

bool GameProcess::Running()
{
    // Once collected, the child must not be waited for again: the system has let go of its pid,
    // and m_status holds the result.
    if (m_pid <= 0 || m_status >= 0)
        return false;
    int status;
    rusage usage = {};
    pid_t r = wait4(m_pid, &status, WNOHANG, &usage);
    if (r == m_pid)
    {
        m_peak_kb = usage.ru_maxrss;
        // An exit code stays as it is (3 gives 3), while a death by signal 9 gives 128 + 9 = 137.
        // Both are at least 0, so -1 can stand for no status yet.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

int GameProcess::Wait(double seconds)
{
    for (double t = 0; t < seconds * kPatience; t += 0.02)
    {
        if (!Running())
            return m_status;
        Sleep(0.02);
    }
    return -1;
}

std::string GameProcess::Stderr() const
{
    std::ifstream f(m_stderr_path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> PreloadEnv(std::string const &library)
{
    char const *asan = getenv("ASAN_OPTIONS");
    // Options already set are kept in front: "a=1" becomes "a=1:verify_asan_link_order=0".
    return {
        "LD_PRELOAD=" + library,
        std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0",
    };
}

} // namespace qub::test
