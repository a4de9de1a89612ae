// The process's one Lua 5.2 interpreter and the running of scripts found
// through the data directories. The state is made during static
// initialisation (after the ticker, the profiler and the dictionaries) and
// closed in static teardown. The io and os libraries are not opened; the
// global "dofile" searches the data directories.
//
// Threads: main thread only, during start-up (no lock is taken).
#pragma once

#include "base/string.h"

struct lua_State;

namespace qub
{

class LuaHost
{
public:
    LuaHost();
    ~LuaHost();

    LuaHost(LuaHost const &) = delete;
    LuaHost &operator=(LuaHost const &) = delete;

    // Runs the file named by stack argument 1: 0 done, 1 it failed to load
    // or to run, 7 (LUA_ERRFILE) no name given or no data directory holds
    // it. Only the first directory that holds the file is tried. Pops one
    // value (the error message after a failure, unlogged).
    static int DoFile(lua_State *L);

    // The global "dofile" that scripts call: the chunk's results on success;
    // a Lua error with the message when the file is missing or fails.
    static int DoFileFromLua(lua_State *L);

    static lua_State *GetState();

private:
    lua_State *m_state;
};

// Runs a script through the data directories; true when one was found,
// loaded and ran without error.
bool ExecLua(String const &file);

} // namespace qub
