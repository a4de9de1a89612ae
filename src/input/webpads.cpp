#include "input/webpads.h"

#include <cstring>
#include <emscripten/html5.h>

namespace qub
{

namespace
{

// Standard-layout button index for each bit of the XInput button word;
// -1 for the two bits that name no button.
constexpr int kButtonOf[16] = {
    12, 13, 14, 15, // d-pad up, down, left, right
    9, 8,           // Start, Back
    10, 11,         // left and right thumb
    4, 5,           // left and right shoulder
    -1, -1,
    0, 1, 2, 3, // A, B, X, Y
};
constexpr int kLeftTrigger = 6;
constexpr int kRightTrigger = 7;

int16_t Stick(double v)
{
    v = v < -1.0 ? -1.0 : v > 1.0 ? 1.0 : v;
    return (int16_t)(v < 0.0 ? v * 32768.0 : v * 32767.0);
}

uint8_t Trigger(double v)
{
    v = v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
    return (uint8_t)(v * 255.0 + 0.5);
}

bool Read(int user, EmscriptenGamepadEvent &pad)
{
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS)
        return false;
    if (user >= emscripten_get_num_gamepads())
        return false;
    return emscripten_get_gamepad_status(user, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected;
}

} // namespace

bool WebPads::GetState(int user, PadState &state)
{
    EmscriptenGamepadEvent pad;
    if (user < 0 || user >= kMaxPads || !Read(user, pad))
        return false;

    PadState s = {};
    for (int bit = 0; bit < 16; ++bit)
    {
        int b = kButtonOf[bit];
        if (b >= 0 && b < pad.numButtons && pad.digitalButton[b])
            s.m_buttons |= (uint16_t)(1u << bit);
    }
    if (kLeftTrigger < pad.numButtons)
        s.m_lefttrigger = Trigger(pad.analogButton[kLeftTrigger]);
    if (kRightTrigger < pad.numButtons)
        s.m_righttrigger = Trigger(pad.analogButton[kRightTrigger]);
    double const *axis = pad.axis;
    int axes = pad.numAxes;
    // The API's sticks point down for positive y; XInput's up.
    s.m_thumblx = axes > 0 ? Stick(axis[0]) : 0;
    s.m_thumbly = axes > 1 ? Stick(-axis[1]) : 0;
    s.m_thumbrx = axes > 2 ? Stick(axis[2]) : 0;
    s.m_thumbry = axes > 3 ? Stick(-axis[3]) : 0;

    PadState &last = m_last[user];
    s.m_packet = last.m_packet;
    if (memcmp(&s, &last, sizeof(s)) != 0)
        s.m_packet = last.m_packet + 1;
    last = s;
    state = s;
    return true;
}

String WebPads::GetName(int user)
{
    EmscriptenGamepadEvent pad;
    if (user < 0 || user >= kMaxPads || !Read(user, pad))
        return String();
    pad.id[sizeof(pad.id) - 1] = '\0';
    return String(pad.id);
}

PadSource *CreatePlatformPadSource() { return new WebPads(); }

} // namespace qub
