/*
 * Looks up the first pad on each call and adds its buttons and stick axes to the controller's
 * slots once per pad; m_bound remembers the pads already handled, so repeated calls add nothing.
 */
#include "controls.h"

#include "input/controller.h"
#include "input/d3d9input.h"

using namespace qub;

bool PadBinder::Update(Controller *controller)
{
    InputDevice *pad = D3d9Input::FirstPad();
    if (!pad)
        return false;
    int slot = -1;
    // Counts down so that slot ends as the lowest free entry: with only entry 0 taken, it goes 3,
    // 2, 1.
    for (int i = kPads - 1; i >= 0; --i)
    {
        if (m_bound[i] == pad)
            return true;
        if (!m_bound[i])
            slot = i;
    }
    // Four other pads already fill the table: this one counts as present but gets no bindings.
    if (slot < 0)
        return true;
    m_bound[slot] = pad;

    if (m_use == UseMenu)
    {
        controller->GetKey(SlotFire).Bind(pad, "A");
        controller->GetKey(SlotFire).Bind(pad, "Start");
        return true;
    }
    // The pad's y axes point down, as the keyboard's Down does.
    controller->GetKey(SlotLeft).Bind(pad, "DPadLeft");
    controller->GetKey(SlotRight).Bind(pad, "DPadRight");
    controller->GetKey(SlotUp).Bind(pad, "DPadUp");
    controller->GetKey(SlotDown).Bind(pad, "DPadDown");
    controller->GetKey(SlotLeft).BindAxis(pad, "Axis1", -kStickDeadZone);
    controller->GetKey(SlotRight).BindAxis(pad, "Axis1", kStickDeadZone);
    controller->GetKey(SlotUp).BindAxis(pad, "Axis2", -kStickDeadZone);
    controller->GetKey(SlotDown).BindAxis(pad, "Axis2", kStickDeadZone);
    controller->GetKey(SlotFire).Bind(pad, "A");
    return true;
}
