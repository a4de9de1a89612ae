// The pad backend: up to four Xbox-style gamepads as devices named
// "Joystick%d" (the pad's slot + 1), each with four stick axes ("Axis1" to
// "Axis4", y pointing down) and fourteen named buttons. Pads are found once,
// at construction; every game tick (game group 0) writes each answering
// pad's state into its device. A pad that stops answering keeps its last
// state.
//
// It does not read the analogue triggers or apply a dead zone, and touches
// neither SDL nor the window. Threads: constructed on the main thread at
// start-up; ticked and destroyed on the game thread.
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

    static constexpr int kAxes = 4;
    static constexpr int kKeys = 14;
    static char const *KeyName(int key);

private:
    struct Pad
    {
        int m_user;
        InputDevice *m_device;
        String m_name;
    };

    void FindPads();

    Array<Pad> m_pads;
    PadSource *m_source;
    bool m_ownsource;
};

} // namespace qub
