// The key slots of the game's controllers and the keys that fire. The Game's
// "Default" controller binds all five slots, the Hud's "Menu" controller only
// fire; both read them on the game thread.
#pragma once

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
