#include "luahost.h"

#include <cstdlib>
#include <cstring>
#include <lua.hpp>

#include "file.h"
#include "log.h"
#include "statics.h"
#include "system.h"

namespace qub
{

namespace
{

// What the shell says about quitting; read by the state built before main,
// so constant-initialised before it.
constinit LuaHost::InterruptFn g_interrupt = nullptr;

LuaHost g_luahost QUB_STATIC_INIT(QUB_INIT_LUA);
lua_State *g_state = nullptr;

// Instructions between two looks at the quit request: rare enough to cost
// nothing, often enough (about a millisecond apart) to answer at once.
constexpr int kHookInterval = 100000;

// Lua's standard allocator with a cap: a refused block is a Lua "not enough
// memory" error, which ends the script through its failure path.
void *Allocate(void *ud, void *ptr, size_t osize, size_t nsize)
{
    // The host's own count: each interpreter has its cap.
    size_t *bytes = (size_t *)ud;
    // Without a block, osize tells the kind of object, not a size.
    size_t old = ptr ? osize : 0;
    if (!nsize)
    {
        free(ptr);
        *bytes -= old;
        return nullptr;
    }
    // Lua relies on shrinking never failing.
    if (nsize > old && nsize - old > LuaHost::kMemoryLimit - *bytes)
        return nullptr;
    void *p = realloc(ptr, nsize);
    if (p)
        *bytes = *bytes - old + nsize;
    return p;
}

void Interrupted(lua_State *L, lua_Debug *)
{
    if (!g_interrupt || !g_interrupt())
        return;
    // From now on at every instruction, so a script that catches the error
    // with pcall and goes on is stopped again at once.
    lua_sethook(L, Interrupted, LUA_MASKCOUNT, 1);
    luaL_error(L, "script stopped: the program is quitting");
}

int Panic(lua_State *L)
{
    char const *msg = lua_tostring(L, -1);
    Log::Error("%s\n", msg ? msg : "(error object is not a string)");
    abort();
}

// Where scripts are looked for: the data directories, each followed by the
// name. The first candidate that opens is the one.
bool ReadScript(char const *name, String &path, String &text)
{
    File f;
    for (String const &candidate : System::GetPathList(name))
        if (f.Open(candidate))
        {
            text = f.ReadString();
            f.Close();
            path = candidate;
            return true;
        }
    return false;
}

// Text only: a precompiled chunk is not checked by Lua and can crash it.
// The chunk is named after its own text, as luaL_loadstring names it.
int LoadText(lua_State *L, String const &text, char const *chunkname)
{
    char const *code = text.C();
    return luaL_loadbufferx(L, code, strlen(code), chunkname ? chunkname : code, "t");
}

// Finds, loads and runs `name`. Status 0 leaves the chunk's results on the
// stack, 1 the error value, 7 (not found) nothing.
int RunFile(lua_State *L, char const *name)
{
    String path, text;
    if (!ReadScript(name, path, text))
    {
        Log::Error("could not find Lua file %s\n", name);
        return LUA_ERRFILE;
    }
    Log::Debug("loading Lua file %s\n", path.C());
    if (LoadText(L, text, nullptr) != LUA_OK)
        return 1;
    return lua_pcall(L, 0, LUA_MULTRET, 0) == LUA_OK ? 0 : 1;
}

// The base library's load (upvalue 1), held to mode "t". Whether an
// environment (argument 4) was given, even as nil, is kept: load tells the
// two apart.
int LoadTextOnly(lua_State *L)
{
    if (lua_gettop(L) < 3)
        lua_settop(L, 3);
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// loadfile(name [, mode [, env]]) through the data directories, text only.
// Without a name Lua's own would read standard input: that is an error.
int LoadFileFromLua(lua_State *L)
{
    char const *name = luaL_checkstring(L, 1);
    bool env = !lua_isnone(L, 3);
    String path, text;
    if (!ReadScript(name, path, text))
    {
        lua_pushnil(L);
        lua_pushfstring(L, "could not find Lua file %s", name);
        return 2;
    }
    String chunkname = String("@") + path;
    if (LoadText(L, text, chunkname.C()) != LUA_OK)
    {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (env)
    {
        lua_pushvalue(L, 3);
        // The chunk's first upvalue is its _ENV.
        if (!lua_setupvalue(L, -2, 1))
            lua_pop(L, 1);
    }
    return 1;
}

// require's one file searcher: "lua/<module>.lua" through the data
// directories, dots in the module name standing for folders. Whatever
// package.path says is not used, so no script can point require elsewhere.
int SearchDataDirectories(lua_State *L)
{
    String module = luaL_checkstring(L, 1);
    for (int i = 0; i < module.Count(); ++i)
        if (module[i] == '.')
            module[i] = '/';
    String name = String("lua/") + module + ".lua";
    String path, text;
    if (!ReadScript(name.C(), path, text))
    {
        lua_pushfstring(L, "\n\tno file %s in the data directories", name.C());
        return 1;
    }
    String chunkname = String("@") + path;
    if (LoadText(L, text, chunkname.C()) != LUA_OK)
        return luaL_error(L, "error loading module %s from %s:\n\t%s", lua_tostring(L, 1), path.C(),
                          lua_tostring(L, -1));
    lua_pushstring(L, path.C());
    return 2;
}

// The package library without native code: no loadlib, no C searchers, no
// search path of the environment's (LUA_PATH and friends were read when the
// library opened; they are overwritten here).
void RestrictPackages(lua_State *L)
{
    lua_getglobal(L, LUA_LOADLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_getfield(L, -1, "searchers");
    lua_createtable(L, 2, 0);
    lua_rawgeti(L, -2, 1); // the preload searcher
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, -3); // the package table, which searchers see as upvalue
    lua_pushcclosure(L, SearchDataDirectories, 1);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -3, "searchers");
    lua_pop(L, 2);
}

// package.path as it would read for the data directories, for scripts that
// look; require itself does not read it.
void DescribeSearchPath(lua_State *L)
{
    String path;
    for (String const &candidate : System::GetPathList("lua/?.lua"))
    {
        if (path.Count())
            path += ";";
        path += candidate;
    }
    lua_getglobal(L, LUA_LOADLIBNAME);
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, path.C());
        lua_setfield(L, -2, "path");
    }
    lua_pop(L, 1);
}

} // namespace

LuaHost::LuaHost()
{
    lua_State *L = lua_newstate(Allocate, &m_bytes);
    if (!L)
    {
        Log::Error("cannot create the Lua interpreter: out of memory\n");
        abort();
    }
    lua_atpanic(L, Panic);

    static luaL_Reg const libs[] = {
        {"_G", luaopen_base},
        {LUA_LOADLIBNAME, luaopen_package},
        {LUA_COLIBNAME, luaopen_coroutine},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_BITLIBNAME, luaopen_bit32},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_DBLIBNAME, luaopen_debug},
    };
    for (luaL_Reg const &lib : libs)
    {
        luaL_requiref(L, lib.name, lib.func, 1);
        lua_pop(L, 1);
    }
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "_PRELOAD");
    lua_pop(L, 1);

    lua_pushcfunction(L, DoFileFromLua);
    lua_setglobal(L, "dofile");

    RestrictPackages(L);
    lua_pushcfunction(L, LoadFileFromLua);
    lua_setglobal(L, "loadfile");
    lua_getglobal(L, "load");
    lua_pushcclosure(L, LoadTextOnly, 1);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "load");
    // Lua 5.1's name, kept by Debian's build: the same function.
    lua_getglobal(L, "loadstring");
    bool compat = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (compat)
        lua_setglobal(L, "loadstring");
    else
        lua_pop(L, 1);

    lua_sethook(L, Interrupted, LUA_MASKCOUNT, kHookInterval);

    m_state = g_state = L;
}

LuaHost::~LuaHost()
{
    lua_close(m_state);
    g_state = nullptr;
}

lua_State *LuaHost::GetState() { return g_state; }

void LuaHost::SetInterruptCheck(InterruptFn check)
{
    g_interrupt = check;
    // A stop leaves the hook at every instruction; back to the interval.
    if (g_state)
        lua_sethook(g_state, Interrupted, LUA_MASKCOUNT, kHookInterval);
}

size_t LuaHost::MemoryInUse()
{
    // Asked of Lua itself: whoever made the state may have put another
    // allocator in.
    return (size_t)lua_gc(g_state, LUA_GCCOUNT, 0) * 1024 + (size_t)lua_gc(g_state, LUA_GCCOUNTB, 0);
}

int LuaHost::DoFile(lua_State *L)
{
    if (lua_isnoneornil(L, 1))
        return LUA_ERRFILE;
    // Only strings and numbers name a file; anything else counts as no name.
    if (!lua_isstring(L, 1))
        return LUA_ERRFILE;
    DescribeSearchPath(L);
    int status = RunFile(L, lua_tostring(L, 1));
    if (status == 1)
    {
        char const *msg = lua_tostring(L, -1);
        Log::Error("Lua file %s failed: %s\n", lua_tostring(L, 1), msg ? msg : "(error object is not a string)");
    }
    lua_pop(L, 1);
    return status;
}

int LuaHost::DoFileFromLua(lua_State *L)
{
    // Lua errors unwind with longjmp: nothing with a destructor may live in
    // this frame when lua_error runs. The name stays valid at index 1.
    char const *name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    int status = RunFile(L, name);
    if (status == 0)
        return lua_gettop(L) - 1;
    if (status == LUA_ERRFILE)
        lua_pushfstring(L, "could not find Lua file %s", name);
    return lua_error(L);
}

bool ExecLua(String const &file)
{
    lua_State *L = g_state;
    // The runner reads its argument at index 1.
    int top = lua_gettop(L);
    QUB_ASSERT(top == 0);
    lua_pushstring(L, file.C());
    int status = LuaHost::DoFile(L);
    // A script's extra results would otherwise stay behind.
    lua_settop(L, top);
    return status == 0;
}

} // namespace qub
