// libFuzzer target: the engine's Lua file runner (ExecLua, LuaHost::DoFile
// and the "dofile" that scripts call) on any script text.
//
// Each input is written as the one script of a scratch data directory and
// run by ExecLua in a fresh interpreter, built by the engine's own LuaHost
// constructor (which makes it the state ExecLua uses), so no input sees
// what an earlier one left behind. The harness then bounds the script:
//   - a budget of work, counted in instructions by a hook; loading a file
//     or compiling a string is charged too, since a script can call dofile
//     on itself twice per run, which doubles at every level. Once spent,
//     every further instruction raises an error, so scripts that catch it
//     with pcall and go on still end;
//   - a memory budget, kept by the state's allocator (a refused block is a
//     Lua "not enough memory" error), since string.rep and friends would
//     otherwise take gigabytes; and a budget of bytes allocated in all,
//     since one instruction can copy a megabyte string;
//   - no way out of either: debug.sethook (would drop the hook), loadfile
//     and require's data-directory searcher (uncharged reads) are removed
//     and print discards its output. The engine itself already keeps
//     scripts off native code and precompiled chunks. scripts/run-fuzz
//     also gives the fuzzers /dev/null as input.
// One thread, libFuzzer's, as the engine's Lua runs on its main thread.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>

#include "fuzzsupport.h"
#include "luahost.h"

using namespace qub;

namespace
{

fuzz::ScratchDir *g_dir;

constexpr long kWorkBudget = 500000;
constexpr int kHookEvery = 1000;
// What one dofile costs, reading and compiling included, in instructions.
constexpr long kDofileCost = 5000;
// Compiling a string: one instruction for this many bytes.
constexpr long kBytesPerInstruction = 8;
constexpr size_t kMemoryBudget = 64u << 20;
constexpr size_t kAllocationBudget = 256u << 20;

long g_work;

void CountHook(lua_State *L, lua_Debug *);

void Spend(lua_State *L, long work)
{
    g_work += work;
    if (g_work <= kWorkBudget)
        return;
    // From now on at every instruction, in this thread; coroutines made
    // later copy it.
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "work budget spent");
}

void CountHook(lua_State *L, lua_Debug *) { Spend(L, kHookEvery); }

struct Memory
{
    size_t used;
    size_t allocated;
};

void *LimitedAlloc(void *ud, void *ptr, size_t osize, size_t nsize)
{
    Memory *m = (Memory *)ud;
    // Without a block, osize tells the kind of object, not a size.
    size_t old = ptr ? osize : 0;
    if (!nsize)
    {
        free(ptr);
        m->used -= old;
        return nullptr;
    }
    // Lua relies on shrinking never failing.
    if (nsize > old && (nsize - old > kMemoryBudget - m->used || nsize > kAllocationBudget - m->allocated))
        return nullptr;
    void *p = realloc(ptr, nsize);
    if (p)
    {
        m->used = m->used - old + nsize;
        if (nsize > old)
            m->allocated += nsize;
    }
    return p;
}

// The engine's dofile, charged.
int ChargedDofile(lua_State *L)
{
    Spend(L, kDofileCost);
    return LuaHost::DoFileFromLua(L);
}

// The engine's load (upvalue 1, which takes text chunks only), charged by
// the chunk's length.
int ChargedLoad(lua_State *L)
{
    size_t len = 0;
    if (lua_type(L, 1) == LUA_TSTRING)
        lua_tolstring(L, 1, &len);
    Spend(L, 1 + (long)(len / kBytesPerInstruction));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

char const *const kSandbox = R"(
    debug.sethook = nil
    loadfile = nil
    package.loadlib = nil
    for i = #package.searchers, 2, -1 do table.remove(package.searchers, i) end
    print = function(...) end
    if loadstring then loadstring = load end
)";

void Sandbox(lua_State *L)
{
    lua_pushcfunction(L, ChargedDofile);
    lua_setglobal(L, "dofile");
    lua_getglobal(L, "load");
    lua_pushcclosure(L, ChargedLoad, 1);
    lua_setglobal(L, "load");
    if (luaL_dostring(L, kSandbox))
    {
        fprintf(stderr, "lua fuzz: sandbox: %s\n", lua_tostring(L, -1));
        abort();
    }
}

} // namespace

// Scripts churn through up to kAllocationBudget each; with ASan's default
// quarantine of 256 MB of freed blocks, spread over every size class, the
// process grew past 1.7 GB in ten minutes and would end at the RSS limit.
// 64 MB keeps it near 430 MB and still holds recent frees back.
extern "C" char const *__asan_default_options() { return "quarantine_size_mb=64"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::QuietLog();
    g_dir = new fuzz::ScratchDir("lua");
    atexit([] { delete g_dir; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size)
{
    g_dir->Write("fuzz.lua", data, size);

    LuaHost host;
    lua_State *L = LuaHost::GetState();
    static Memory memory;
    // The blocks made so far came from Lua's own allocator, which is also
    // realloc and free.
    memory.used = (size_t)lua_gc(L, LUA_GCCOUNT, 0) * 1024 + (size_t)lua_gc(L, LUA_GCCOUNTB, 0);
    memory.allocated = 0;
    lua_setallocf(L, LimitedAlloc, &memory);
    Sandbox(L);
    g_work = 0;
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookEvery);

    bool ran = ExecLua("fuzz.lua");
    if (fuzz::Verbose())
        fprintf(stderr, "lua fuzz: the script %s\n", ran ? "ran" : "failed");
    if (lua_gettop(L) != 0)
    {
        fprintf(stderr, "lua fuzz: ExecLua left %d values on the stack\n", lua_gettop(L));
        abort();
    }
    return 0;
}
