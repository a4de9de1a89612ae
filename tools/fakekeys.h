// Real key events on the X display in $DISPLAY, through XTest on a
// connection of their own, as a keyboard would make them. libXtst is
// loaded at run time, so building needs no XTest headers. One thread at a
// time.
#pragma once

#include <string>

class FakeKeys
{
public:
    FakeKeys();
    ~FakeKeys();

    FakeKeys(FakeKeys const &) = delete;
    FakeKeys &operator=(FakeKeys const &) = delete;

    // Why there are no keys to press, or empty when there are.
    std::string const &Error() const { return m_error; }
    // An X key name ("Left", "space"); sent and flushed at once.
    void Key(char const *name, bool down);

private:
    void *m_display = nullptr;
    void *m_xtst = nullptr;
    int (*m_fake)(void *, unsigned int, int, unsigned long) = nullptr;
    std::string m_error;
};
