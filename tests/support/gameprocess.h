// Runs the real game binary for end-to-end tests on the display in
// $DISPLAY, sends it real key events through xdotool (XTEST, as a keyboard
// would) and reads its window back. Its standard error is kept in a file.
#pragma once

#include <string>
#include <vector>

#include "xcapture.h"

namespace qub::test
{

// How to start the game, beyond its binary.
struct Launch
{
    std::vector<std::string> env;   // extra entries, "NAME=value"
    std::vector<std::string> unset; // names taken out of the environment
    std::string cwd;                // empty: the test's working directory
    bool closed_stderr = false;     // started with descriptor 2 closed
    std::vector<std::string> args;  // after the binary's name
    int stderr_fd = -1;             // given: descriptor 2 of the game (Stderr() then stays empty)
    std::vector<std::string> wrapper = {}; // a command that runs the binary: its words come first
};

// How many times longer than a player's build a sanitizer build of the
// game may take to reach a point a test waits for: ThreadSanitizer runs it
// 5-15 times slower, AddressSanitizer a few times, and CI loads the
// machine many times over. The waits below take their bounds times this.
#if defined(__SANITIZE_THREAD__)
constexpr double kPatience = 10.0;
#elif defined(__SANITIZE_ADDRESS__)
constexpr double kPatience = 4.0;
#else
constexpr double kPatience = 1.0;
#endif

class GameProcess
{
public:
    // Starts `binary` with extra environment entries ("NAME=value"). The
    // child starts with default signal dispositions and no blocked signal,
    // whatever the test runner left it (a runner started with `cmd &`
    // ignores SIGINT, and SDL leaves an ignored signal alone).
    explicit GameProcess(std::string const &binary, std::vector<std::string> const &env = {});
    GameProcess(std::string const &binary, Launch const &launch);
    // Kills the game if it still runs.
    ~GameProcess();

    // Waits for the window titled "Brevandor" and gives it the focus. The
    // bounds of this and of Close and Wait are for a player's build; a
    // sanitizer build is given kPatience times as long.
    bool WaitForWindow(double seconds = 20.0);
    // xdotool key names ("space", "Left", "a").
    void KeyDown(std::string const &key);
    void KeyUp(std::string const &key);
    void Tap(std::string const &key, double hold_seconds = 0.1);
    bool Capture(tools::Shot &shot);
    bool CaptureTo(std::string const &png_path, tools::Shot *shot = nullptr);
    // Asks the window to close (the window manager's close, as a player's
    // click would) and waits for the exit status; -1 on timeout.
    int Close(double seconds = 20.0);
    int Wait(double seconds);
    bool Running();
    int Pid() const { return m_pid; }
    std::string Stderr() const;
    // The child's peak resident memory in KiB, once it has ended.
    long PeakKb() const { return m_peak_kb; }

    static void Sleep(double seconds);

private:
    int m_pid = -1;
    unsigned long m_window = 0;
    std::string m_stderr_path;
    int m_status = -1;
    long m_peak_kb = 0;
};

// Puts a child of a test back to default signal handling before exec.
void ResetSignals();

// The environment entries that load `library` into a program with
// LD_PRELOAD. A sanitizer runtime wants to come first among the libraries;
// the test libraries only pass calls on, so the order does not matter.
std::vector<std::string> PreloadEnv(std::string const &library);

} // namespace qub::test
