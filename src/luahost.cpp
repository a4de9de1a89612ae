#include "luahost.h"

#include <cstdlib>
#include <lua.hpp>

#include "file.h"
#include "log.h"
#include "statics.h"
#include "system.h"

namespace qub
{

namespace
{

LuaHost g_luahost QUB_STATIC_INIT(QUB_INIT_LUA);
lua_State *g_state = nullptr;

int Panic(lua_State *L)
{
    char const *msg = lua_tostring(L, -1);
    Log::Error("%s\n", msg ? msg : "(error object is not a string)");
    abort();
}

// Finds, loads and runs `name`. Status 0 leaves the chunk's results on the
// stack, 1 the error value, 7 (not found) nothing.
int RunFile(lua_State *L, char const *name)
{
    int status = LUA_ERRFILE;
    Array<String> candidates = System::GetPathList(name);
    File f;
    for (String const &path : candidates)
    {
        if (!f.Open(path))
            continue;
        String text = f.ReadString();
        f.Close();
        Log::Debug("loading Lua file %s\n", path.C());
        if (luaL_loadstring(L, text.C()) != LUA_OK)
            status = 1;
        else
            status = lua_pcall(L, 0, LUA_MULTRET, 0) == LUA_OK ? 0 : 1;
        break;
    }
    if (status == LUA_ERRFILE)
        Log::Error("could not find Lua file %s\n", name);
    return status;
}

} // namespace

LuaHost::LuaHost()
{
    lua_State *L = luaL_newstate();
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

    m_state = g_state = L;
}

LuaHost::~LuaHost()
{
    lua_close(m_state);
    g_state = nullptr;
}

lua_State *LuaHost::GetState() { return g_state; }

int LuaHost::DoFile(lua_State *L)
{
    if (lua_isnoneornil(L, 1))
        return LUA_ERRFILE;
    // Only strings and numbers name a file; anything else counts as no name.
    if (!lua_isstring(L, 1))
        return LUA_ERRFILE;
    int status = RunFile(L, lua_tostring(L, 1));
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
