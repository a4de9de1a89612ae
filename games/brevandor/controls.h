// The key slots of the game's controllers, the keys that fire, and the
// binding of the first gamepad. The Game's "Default" controller binds all
// five slots, the Hud's "Menu" controller only fire; both read them on the
// game thread.
#pragma once

namespace qub
{
class Controller;
class InputDevice;
} // namespace qub

enum ControlSlot
{
    SlotLeft = 0,
    SlotRight,
    SlotUp,
    SlotDown,
    SlotFire,
};

// Bound to SlotFire on "Keyboard", in this order, by both controllers.
inline constexpr char const *kFireKeys[] = {"Space", "Return", "Tab"};

// How far a stick must lean before it steers: a stick at rest reads a
// little off centre, and must not drift the ship.
inline constexpr float kStickDeadZone = 0.3f;

// Binds the first pad (the pad backend's lowest answering slot) to a
// controller when it shows up: for the menu, A and Start on fire; for play,
// the left stick and the d-pad on the moves and A on fire. Keys stay bound
// as they are, so a pad that goes away leaves the keyboard in charge. Each
// pad is bound once; a pad that becomes the first later is bound then.
class PadBinder
{
public:
    enum Use
    {
        UseMenu,
        UsePlay,
    };

    explicit PadBinder(Use use) : m_use(use) {}

    // Binds the first pad if it is new to this controller; true while a pad
    // answers. Game thread.
    bool Update(qub::Controller *controller);

private:
    static constexpr int kPads = 4;

    Use m_use;
    qub::InputDevice *m_bound[kPads] = {};
};
