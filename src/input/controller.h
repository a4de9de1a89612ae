// What game code reads input through: a named entity with numbered key
// slots, each bound by name to any number of device keys, and axis slots
// that combine device axes and key pairs into one value. Once per game tick
// (game group 0) it samples its bindings and keeps the previous sample, so
// game code can ask both "is it down" and "did it just go down".
//
// It does not own or create devices; a binding points into the device
// registry for the controller's life, and every backend keeps its devices
// until the program ends.
//
// Threads: ticked, read and destroyed on the game thread. Made and bound in
// game ticks, or on the main thread during start-up, as the HUD's "Menu"
// controller is, with the root entity before the main loop: no game tick
// runs then (the first TickFrame queues the first one), and that queue's
// hand-over makes what start-up wrote visible to the game thread. The
// registry changes only in construction and destruction, so the same holds
// for it.
#pragma once

#include "base/array.h"
#include "base/string.h"
#include "entity.h"
#include "input/inputdevice.h"

namespace qub
{

class KeyBinding
{
public:
    // Adds the key to the slot; a missing device or key is logged and
    // leaves the slot as it was.
    void Bind(char const *device, char const *key);
    // The same with a device already found (a pad may share its name with
    // an SDL joystick; the caller knows which it means).
    void Bind(InputDevice *device, char const *key);
    // Adds a device axis that holds the slot down while it reads at least
    // `threshold` towards the threshold's side (-0.5: at -0.5 or lower), so
    // a stick can steer; the threshold is its dead zone. Missing names are
    // logged and add nothing.
    void BindAxis(InputDevice *device, char const *axis, float threshold);

    bool IsPressed() const { return m_current; }
    // True for the one update at which the slot went down.
    bool WasPressed() const { return m_current && !m_previous; }

private:
    friend class Controller;

    struct Key
    {
        InputDevice *m_device;
        int m_key;
    };
    struct Axis
    {
        InputDevice *m_device;
        int m_axis;
        float m_threshold;
    };

    void Update();

    Array<Key> m_bindings;
    Array<Axis> m_axisbindings;
    bool m_current = false;
    bool m_previous = false;
};

class AxisBinding
{
public:
    // Feeds the slot with a device axis.
    void BindAxis(char const *device, char const *axis);
    // Feeds the slot with +1 while `positive` is down and -1 while
    // `negative` is down (both: 0). A null `negative` makes a one-sided
    // pair. Missing names are logged and add nothing.
    void BindKeys(char const *device, char const *negative, char const *positive);
    void BindKey(char const *device, char const *positive) { BindKeys(device, nullptr, positive); }

    float GetValue() const { return m_current; }
    float GetPrevious() const { return m_previous; }

private:
    friend class Controller;

    struct Axis
    {
        InputDevice *m_device;
        int m_axis;
    };
    struct KeyPair
    {
        InputDevice *m_device;
        int m_negative; // -1: none
        int m_positive;
    };

    // The strongest pull to each side, summed: inputs of one sign never add up.
    float Retrieve() const;
    void Update();

    Array<Axis> m_axisbindings;
    Array<KeyPair> m_keybindings;
    float m_current = 0.0f;
    float m_previous = 0.0f;
};

class Controller : public Entity
{
public:
    static constexpr int kKeySlots = 5;

    // Five key slots, no axis slot. A name already registered is logged and
    // accepted; FindController then returns the older controller.
    explicit Controller(char const *name);
    ~Controller() override;

    void TickGame(float seconds) override;

    // Numbers outside the slots are fatal assertions.
    KeyBinding &GetKey(int n) { return m_keys[n]; }
    AxisBinding &GetAxis(int n) { return m_axes[n]; }
    // Appends an axis slot (reading 0 until bound); returns its number.
    int AddAxis();
    int AxisCount() const { return m_axes.Count(); }

    // The earliest registered controller of that name, or null.
    static Controller *FindController(char const *name);

private:
    Array<KeyBinding> m_keys;
    Array<AxisBinding> m_axes;
    String m_name;
};

} // namespace qub
