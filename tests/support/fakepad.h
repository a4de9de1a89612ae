// Gamepads for a program started under the fake device library
// (tests/fakeevdev/fakeevdev.c, which describes the node files): a folder
// that stands for /dev/input, and pads in it that a test plugs in, presses
// and unplugs as a player would. Every change replaces the node file in
// one rename, so the program never reads half a file.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qub::test
{

class FakeEvdev
{
public:
    // A new, empty folder under /tmp, removed with its nodes at the end.
    FakeEvdev();
    ~FakeEvdev();

    FakeEvdev(FakeEvdev const &) = delete;
    FakeEvdev &operator=(FakeEvdev const &) = delete;

    std::string const &Dir() const { return m_dir; }
    // The environment entries that start a program under the library,
    // with this folder as its /dev/input.
    std::vector<std::string> Env() const;
    // Puts node "event<number>" in place with the given text.
    void WriteNode(int number, std::string const &text) const;

private:
    std::string m_dir;
};

// A pad as the kernel's xpad driver shows an Xbox 360 pad: the buttons A B
// X Y, the shoulders, Back, Start, Guide and the stick buttons; two sticks
// of -32768..32767 (y down), triggers of 0..255 and the d-pad as a hat of
// -1..1. Everything rests at first (sticks at 0). Changes show at once
// while it is plugged in.
class FakePad
{
public:
    FakePad(FakeEvdev const &dev, int number, std::string name = "Fake Xbox Pad");

    void Plug();
    // The node stays, saying "gone", as a node does between the pull and
    // its removal.
    void Unplug();
    bool Plugged() const { return m_plugged; }

    void Press(int code, bool down = true);
    void Release(int code) { Press(code, false); }
    void SetAxis(int code, int value);
    // Adds an axis or gives one another range.
    void SetRange(int code, int min, int max, int value);

    std::string Text() const;

private:
    struct Axis
    {
        int m_min, m_max, m_value;
    };

    void Write() const;

    FakeEvdev const &m_dev;
    int m_number;
    std::string m_name;
    std::vector<int> m_keys;
    std::vector<int> m_down;
    std::map<int, Axis> m_axes;
    bool m_plugged = false;
};

} // namespace qub::test
