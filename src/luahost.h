// The process's one Lua 5.2 interpreter and the running of scripts found
// through the data directories. The state is made during static
// initialisation (after the ticker, the profiler and the dictionaries) and
// closed in static teardown.
//
// Scripts are the game's data, and are kept to it:
// - the io and os libraries are not opened, and of the debug library only
//   debug.traceback is left;
// - "dofile", "loadfile" and "require" take relative names inside the data
//   directories (no absolute path, no ".." component) and search those
//   directories only ("require 'a.b'" reads lua/a/b.lua; LUA_PATH,
//   LUA_CPATH and package.path are not used; the one searcher table,
//   package.searchers alias package.loaders, holds the preload searcher and
//   that one); a file above kScriptSizeLimit is refused before it is read;
// - no native code is loaded (package.loadlib and the C searchers are gone)
//   and chunks are text only, named after their file ("@lua/init.lua");
// - a script gets at most kMemoryLimit bytes, and is stopped with an error
//   when the interrupt check (the shell's: the window was closed, or
//   SIGTERM or SIGINT arrived) says the program is quitting: in every
//   coroutine, and in finalizers (__gc), which run in a coroutine of their
//   own for that; while the state closes at exit, finalizers get one second
//   in all.
// A script that fails logs its Lua error at Error level.
//
// Threads: main thread only, during start-up (no lock is taken).
#pragma once

#include <cstddef>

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
    // or to run, 7 (LUA_ERRFILE) no name given, a name outside the data
    // directories, or no data directory holds it (or can open it, which is
    // told as such). Only the first directory whose file opens is tried. A
    // failure logs "Lua file <name> failed: <message>". Pops one value.
    static int DoFile(lua_State *L);

    // The global "dofile" that scripts call: the chunk's results on success;
    // a Lua error with the message when the file is missing or fails.
    static int DoFileFromLua(lua_State *L);

    static lua_State *GetState();

    // What the interpreter may hold in all: 64 MiB. Beyond it allocations
    // fail with Lua's "not enough memory" error.
    static constexpr size_t kMemoryLimit = 64u << 20;
    // The largest script or module file that is read: 4 MiB.
    static constexpr long long kScriptSizeLimit = 4ll << 20;
    static size_t MemoryInUse();

    // Asked every 100 000 instructions while a script runs, and as a
    // coroutine is resumed (at most once a millisecond); true stops it.
    using InterruptFn = bool (*)();
    static void SetInterruptCheck(InterruptFn check);

private:
    lua_State *m_state;
    // What this interpreter holds, as its allocator counts it.
    size_t m_bytes = 0;
};

// Runs a script through the data directories; true when one was found,
// loaded and ran without error.
bool ExecLua(String const &file);

} // namespace qub
