// The pad backend: up to four Xbox-style gamepads as devices named
// "Joystick%d" (the pad's slot + 1), each with four stick axes ("Axis1" to
// "Axis4", y pointing down) and fourteen named buttons. Every game tick
// (game group 0) writes each answering pad's state into its device.
//
// Pads come and go: a few times a second the backend refreshes its source
// and looks at the empty slots, so a pad plugged in later gets its device
// then. A pad that stops answering keeps its last state for a second, so a
// short drop-out changes nothing; after that its keys are released and its
// axes centred, so a button held while the pad was pulled does not stay
// down. When the pad answers again its device is written again.
//
// Pad devices live until the program ends, as the keyboard and mouse do:
// controllers bound to them may outlive the backend. A later backend takes
// them over.
//
// It does not read the analogue triggers or apply a dead zone, and touches
// neither SDL nor the window. Threads: constructed on the main thread at
// start-up; ticked and destroyed on the game thread, where its devices are
// also made.
#pragma once

#include "base/array.h"
#include "base/string.h"
#include "entity.h"
#include "input/inputdevice.h"
#include "input/padsource.h"

namespace qub
{

class D3d9Input : public Entity
{
public:
    // Pads of the platform's source.
    D3d9Input();
    // Pads of the given source, which the caller keeps and frees after this
    // entity is gone.
    explicit D3d9Input(PadSource *source);
    ~D3d9Input() override;

    D3d9Input(D3d9Input const &) = delete;
    D3d9Input &operator=(D3d9Input const &) = delete;

    void TickGame(float seconds) override;

    // True when a live backend serves a pad of exactly this name; the SDL
    // backend skips such joysticks so that no pad shows up twice.
    static bool ServesJoystick(char const *name);
    // The device of the answering pad in the lowest slot, or null: the pad
    // a one-player game binds. Game thread.
    static InputDevice *FirstPad();

    // Deletes the pad devices, for tests that need a process without them;
    // no backend and no controller bound to a pad may be left.
    static void ForgetDevicesForTest();

    static constexpr int kAxes = 4;
    static constexpr int kKeys = 14;
    static char const *KeyName(int key);

    // How often the source is refreshed and the empty slots asked, and how
    // long a silent pad keeps its last state; in game seconds.
    static constexpr float kRefreshSeconds = 0.25f;
    static constexpr float kReleaseSeconds = 1.0f;

private:
    struct Pad
    {
        int m_user;
        InputDevice *m_device;
        String m_name;
        float m_silent; // seconds since the pad last answered
        bool m_answering;
    };

    void FindPads();
    void Write(Pad &pad, PadState const &s);

    Array<Pad> m_pads;
    PadSource *m_source;
    bool m_ownsource;
    float m_sincerefresh;
};

} // namespace qub
