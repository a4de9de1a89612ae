// A pad source whose pads the test plugs in, moves and pulls out: a pad
// answers while `m_connected`, each answer being its slot's current state.
#pragma once

#include <string>

#include "input/padsource.h"

namespace qub::test
{

class ScriptedPads : public PadSource
{
public:
    bool GetState(int user, PadState &state) override
    {
        ++m_calls;
        if (!m_connected[user])
            return false;
        state = m_state[user];
        return true;
    }
    String GetName(int user) override { return m_name[user].c_str(); }
    void Refresh() override { ++m_refreshes; }

    bool m_connected[kMaxPads] = {};
    PadState m_state[kMaxPads] = {};
    std::string m_name[kMaxPads];
    int m_calls = 0;
    int m_refreshes = 0;
};

} // namespace qub::test
