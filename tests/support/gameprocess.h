// Runs the real game binary for end-to-end tests on the display in
// $DISPLAY, sends it real key events through xdotool (XTEST, as a keyboard
// would) and reads its window back. Its standard error is kept in a file.
#pragma once

#include <string>
#include <vector>

#include "xcapture.h"

namespace qub::test
{

class GameProcess
{
public:
    // Starts `binary` with extra environment entries ("NAME=value").
    explicit GameProcess(std::string const &binary, std::vector<std::string> const &env = {});
    // Kills the game if it still runs.
    ~GameProcess();

    // Waits for the window titled "Brevandor" and gives it the focus.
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
    std::string Stderr() const;

    static void Sleep(double seconds);

private:
    int m_pid = -1;
    unsigned long m_window = 0;
    std::string m_stderr_path;
    int m_status = -1;
};

} // namespace qub::test
