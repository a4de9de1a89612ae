// The window and its events: the program's one door to the window system.
// It opens the window with its GL context, starts the backend that pumps
// the window system's events and states into the input devices, shows each
// drawn frame, and tells of a request to quit (the window's close button;
// SDL turns SIGTERM and SIGINT into the same request). The application
// shell, the tests and the benchmarks open windows only through here.
//
// Each platform brings one implementation, picked in the platform block of
// src/CMakeLists.txt: SDL 1.2 on the desktop (Linux, Windows:
// windowsystem_sdl.cpp with windowsystem_desktop.cpp) and the browser's SDL
// (windowsystem_sdl.cpp with windowsystem_web.cpp). windowsystem_sdl.cpp is
// the SDL 1.2 API that both SDLs have; the other file is how a frame is
// shown: the desktop swaps the buffers, the browser shows its canvas by
// itself. A page has no close button (closing the tab ends the program), so
// there a quit comes only from RequestQuit.
//
// Threads: main thread only. The thread that opens the window owns its GL
// context.
#pragma once

#include "math/vector.h"

namespace qub
{

class WindowSystem
{
public:
    using ClaimedFn = bool (*)(char const *name);

    // Starts the window system, with its audio when `audio` is set (a
    // machine without a sound device goes on silently after a Warn line),
    // reads the desktop's size, then opens a double-buffered window of
    // `size` pixels with a GL context, with a 16-bit depth buffer when
    // `depthbuffer` is set and none otherwise. Logs one Error line and
    // returns false when the window system or the window cannot be had;
    // nothing is left open then.
    static bool Open(ivec2 size, bool depthbuffer, bool audio);
    // The window's title; no icon title.
    static void SetCaption(char const *title);
    // Shuts the window system down, which closes the window.
    static void Close();

    // The window's drawing surface in pixels: what the GL viewport covers.
    static ivec2 ViewportSize();
    // The desktop's video mode as it was before the window opened; (0, 0)
    // when the window system cannot tell.
    static ivec2 DesktopSize();
    // The window system's video driver ("x11", "windib"...), for reports.
    static char const *DriverName();

    // Opens the audio device, when Open started the audio (22 050 Hz,
    // 16-bit stereo; whether it opens is not checked: the game plays no
    // sound of its own).
    static void OpenAudio();

    // From here on the window system's events and states reach the input
    // devices ("Keyboard", "Mouse", one "Joystick%d" per joystick that
    // `claimed` does not name for another backend) once per frame, and a
    // quit request shuts the ticker down. The backend is an entity held by
    // the ticker (input/sdlinput.h).
    static void StartEvents(ClaimedFn claimed);
    // Takes the window system's events in without that backend, for a
    // program that starts none and keeps its window answering (a bench).
    static void PumpEvents();

    // Shows the frame just drawn (the buffer swap).
    static void Present();
    // True when a quit was asked for and the backend has not taken it yet;
    // reads the window system's new events first. For code that runs
    // before the frames turn (the start-up script).
    static bool QuitRequested();
    // Asks for a quit as the window's close button does.
    static void RequestQuit();
};

} // namespace qub
