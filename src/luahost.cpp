#include "luahost.h"

#include <cstdlib>
#include <cstring>
#include <lua.hpp>

#include "file.h"
#include "log.h"
#include "platform.h"
#include "statics.h"
#include "system.h"

// Lua errors unwind with longjmp, past every C++ frame in between: no
// destructor runs. So the rule of this file: wherever a Lua call may raise
// (nearly every one: most allocate), no C++ object with a destructor lives
// in any frame between it and the protected call that catches it. The C++
// work (the data directories, the file and its text) happens in LoadScript,
// which makes only protected Lua calls.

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
// A resume looks too, at most this often: each coroutine counts its
// instructions from zero, so nested ones that each stay under the interval
// would never meet the hook.
constexpr int64_t kResumeLookNs = 1000000;
// What finalizers may spend while the state closes at exit, all together.
constexpr int kCloseBudgetMs = 1000;

// Set when a script was stopped: every later look says so at once, until
// the shell installs its check again.
bool g_stopping = false;
int64_t g_lastlook = 0;
// While the state closes: the counter value at which finalizers are
// stopped (0 before).
int64_t g_closedeadline = 0;

// Registry keys: the weak-keyed table of finalizer sentinels, and their
// metatable.
char const kSentinels = 0;
char const kSentinelMeta = 0;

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

bool Quitting()
{
    if (g_stopping)
        return true;
    g_lastlook = Platform::Counter();
    if (g_closedeadline)
        return g_lastlook > g_closedeadline;
    return g_interrupt && g_interrupt();
}

void Interrupted(lua_State *L, lua_Debug *);

[[noreturn]] void Stop(lua_State *L)
{
    if (!g_stopping && g_closedeadline)
        Log::Error("Lua finalizers stopped: still running %d ms after the interpreter began to close\n",
                   kCloseBudgetMs);
    g_stopping = true;
    // From now on at every instruction, in this thread and in every thread
    // made later (threads take their hook from their maker): a script that
    // catches the error and goes on is stopped again at once.
    lua_sethook(L, Interrupted, LUA_MASKCOUNT, 1);
    lua_sethook(g_state, Interrupted, LUA_MASKCOUNT, 1);
    luaL_error(L, "script stopped: the program is quitting");
    abort(); // luaL_error does not return
}

void Interrupted(lua_State *L, lua_Debug *)
{
    if (Quitting())
        Stop(L);
}

void LookBeforeResuming(lua_State *L)
{
    if (!g_stopping && Platform::Counter() - g_lastlook < kResumeLookNs)
        return;
    if (Quitting())
        Stop(L);
}

int Panic(lua_State *L)
{
    char const *msg = lua_tostring(L, -1);
    Log::Error("%s\n", msg ? msg : "(error object is not a string)");
    abort();
}

// Pushes a copy of `text` in a protected call, for callers with C++ objects
// alive: a memory error leaves Lua's message in its place instead of
// unwinding through them.
void PushSafely(lua_State *L, char const *text)
{
    if (!lua_checkstack(L, 3))
        abort(); // LUAI_MAXSTACK values on the stack: no script gets there through the host
    lua_pushcfunction(L, [](lua_State *S) {
        lua_pushstring(S, (char const *)lua_touserdata(S, 1));
        return 1;
    });
    lua_pushlightuserdata(L, (void *)text);
    lua_pcall(L, 1, 1, 0);
}

// A name a script may give: a relative path inside the data directories,
// with no "..", no root, no drive and no NUL byte.
bool IsDataName(char const *name, size_t len)
{
    if (strlen(name) != len)
        return false;
    if (name[0] == '/' || name[0] == '\\' || (len >= 2 && name[1] == ':'))
        return false;
    for (size_t start = 0; start <= len;)
    {
        size_t end = start;
        while (end < len && name[end] != '/' && name[end] != '\\')
            ++end;
        if (end - start == 2 && name[start] == '.' && name[start + 1] == '.')
            return false;
        start = end + 1;
    }
    return true;
}

enum class Script
{
    Loaded,     // the chunk is on the stack
    Failed,     // it opened but did not compile, or is too large: the message
    Missing,    // no data directory holds it: the message
    Unreadable, // one holds it, but it cannot be opened: the message
    Refused,    // the name is not one of a data file: the message
};

char const *Reason(Platform::OpenError why, int error)
{
    return why == Platform::OpenError::NotRegular ? "not a regular file" : strerror(error);
}

// Finds `name` through the data directories and compiles it, as text only
// (a precompiled chunk is not checked by Lua and can crash it), named after
// the file ("@lua/init.lua"), never after its contents. Pushes exactly one
// value. The first candidate that opens is the one; an unreadable one is
// passed over, and told when no other opens.
//
// Only protected Lua calls in here (lua_load, PushSafely): see the top of
// the file.
Script LoadScript(lua_State *L, char const *name, size_t len)
{
    if (!IsDataName(name, len))
    {
        PushSafely(L, String::Printf("refusing Lua file %s: not a relative path inside the data directories", name).C());
        return Script::Refused;
    }
    Platform::OpenError firstwhy = Platform::OpenError::None;
    int firsterror = 0;
    String firstpath;
    File f;
    for (String const &candidate : System::GetPathList(name))
    {
        Platform::OpenError why;
        int error;
        if (!f.Open(candidate, &why, &error))
        {
            if (why != Platform::OpenError::NotFound && firstwhy == Platform::OpenError::None)
            {
                firstwhy = why;
                firsterror = error;
                firstpath = candidate;
            }
            continue;
        }
        long long size = f.Size();
        if (size > LuaHost::kScriptSizeLimit)
        {
            f.Close();
            PushSafely(L, String::Printf("%s is too large: %lld bytes, more than the %lld MiB a script may have",
                                         candidate.C(), size, LuaHost::kScriptSizeLimit >> 20)
                              .C());
            return Script::Failed;
        }
        String text = f.ReadString();
        f.Close();
        Log::Debug("loading Lua file %s\n", candidate.C());
        // Its whole length: a NUL byte is the parser's to refuse, not the
        // end of the script.
        String chunkname = String("@") + name;
        return luaL_loadbufferx(L, text.C(), (size_t)text.Count(), chunkname.C(), "t") == LUA_OK ? Script::Loaded
                                                                                               : Script::Failed;
    }
    if (firstwhy != Platform::OpenError::None)
    {
        PushSafely(L, String::Printf("could not read Lua file %s: %s: %s", name, firstpath.C(),
                                     Reason(firstwhy, firsterror))
                          .C());
        return Script::Unreadable;
    }
    PushSafely(L, String::Printf("could not find Lua file %s", name).C());
    return Script::Missing;
}

// Finds, loads and runs `name`. Status 0 leaves the chunk's results on the
// stack, 1 the error message, 7 (not run: missing, unreadable, refused) its
// message, which is logged.
int RunFile(lua_State *L, char const *name, size_t len)
{
    switch (LoadScript(L, name, len))
    {
    case Script::Loaded:
        return lua_pcall(L, 0, LUA_MULTRET, 0) == LUA_OK ? 0 : 1;
    case Script::Failed:
        return 1;
    default:
        Log::Error("%s\n", lua_tostring(L, -1));
        return LUA_ERRFILE;
    }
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
    size_t len;
    char const *name = luaL_checklstring(L, 1, &len);
    bool env = !lua_isnone(L, 3);
    if (LoadScript(L, name, len) != Script::Loaded)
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
    size_t len;
    char const *module = luaL_checklstring(L, 1, &len);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    luaL_addstring(&b, "lua/");
    for (size_t i = 0; i < len; ++i)
        luaL_addchar(&b, module[i] == '.' ? '/' : module[i]);
    luaL_addstring(&b, ".lua");
    luaL_pushresult(&b);
    size_t namelen;
    char const *name = lua_tolstring(L, -1, &namelen);
    switch (LoadScript(L, name, namelen))
    {
    case Script::Loaded:
        lua_pushvalue(L, -2);
        return 2;
    case Script::Failed:
        return luaL_error(L, "error loading module %s from %s:\n\t%s", module, name, lua_tostring(L, -1));
    case Script::Missing:
        lua_pushfstring(L, "\n\tno file %s in the data directories", name);
        return 1;
    default:
        lua_pushfstring(L, "\n\t%s", lua_tostring(L, -1));
        return 1;
    }
}

// coroutine.resume with a look at the quit request first (the original is
// upvalue 1).
int CheckedResume(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTHREAD);
    LookBeforeResuming(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// What coroutine.wrap returns: the coroutine (upvalue 1) resumed through
// the original resume (upvalue 2) after a look at the quit request, its
// error raised with the caller's position, as Lua's own does.
int ResumeWrapped(lua_State *L)
{
    LookBeforeResuming(L);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (lua_toboolean(L, 1))
    {
        lua_remove(L, 1);
        return lua_gettop(L);
    }
    lua_settop(L, 2);
    if (lua_isstring(L, 2))
    {
        luaL_where(L, 1);
        lua_insert(L, 2);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

// coroutine.wrap(f); upvalue 1 is the original resume.
int Wrap(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_State *co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, ResumeWrapped, 2);
    return 1;
}

// Lua runs a __gc with hooks off, so a finalizer that loops would be out of
// the quit check's reach. So Lua never finalizes a script's table itself:
// setmetatable (the base library's is upvalue 1) hands it a metatable with
// __gc hidden, and gives the table a sentinel that dies with it, whose own
// finalizer (RunFinalizer) calls the table's __gc in a coroutine, where the
// hook reaches. The __gc is looked up when the table dies, as Lua does, and
// only a metatable that had one when it was set makes a table finalized.
int SetMetatableFromLua(lua_State *L)
{
    // The base library's checks, made here so that their errors name this
    // function (the original is no global any more).
    int type = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table expected");
    lua_settop(L, 2);
    lua_pushliteral(L, "__gc");
    if (lua_istable(L, 2))
        lua_rawget(L, 2);
    else
        lua_pushnil(L);
    bool finalized = !lua_isnil(L, 3);
    if (finalized)
    {
        lua_pushliteral(L, "__gc");
        lua_pushnil(L);
        lua_rawset(L, 2);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    int status = lua_pcall(L, 2, 1, 0);
    if (finalized)
    {
        lua_pushliteral(L, "__gc");
        lua_pushvalue(L, 3);
        lua_rawset(L, 2);
    }
    if (status != LUA_OK)
        return lua_error(L);
    if (!finalized)
        return 1;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kSentinels);
    lua_pushvalue(L, 1);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_pushvalue(L, 1);
        lua_createtable(L, 1, 0);
        lua_pushvalue(L, 1);
        lua_rawseti(L, -2, 1);
        lua_rawgetp(L, LUA_REGISTRYINDEX, &kSentinelMeta);
        lua_setmetatable(L, -2);
        lua_rawset(L, -3);
    }
    lua_pushvalue(L, 1);
    return 1;
}

// The sentinel's __gc (argument 1: the sentinel, which holds the table).
int RunFinalizer(lua_State *L)
{
    // Quitting: the finalizers left do not run at all.
    if (g_stopping)
        return 0;
    lua_rawgeti(L, 1, 1);
    // A new metatable with __gc may ask for another sentinel.
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kSentinels);
    lua_pushvalue(L, 2);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    if (!lua_getmetatable(L, 2))
        return 0;
    lua_pushliteral(L, "__gc");
    lua_rawget(L, -2);
    if (!lua_isfunction(L, -1))
        return 0;
    lua_State *co = lua_newthread(L);
    lua_pushvalue(L, -2);
    lua_pushvalue(L, 2);
    lua_xmove(L, co, 2);
    int status = lua_resume(co, L, 1);
    if (status == LUA_OK || status == LUA_YIELD)
        return 0;
    // Lua reports it as "error in __gc metamethod (...)" where that is told.
    lua_xmove(co, L, 1);
    return lua_error(L);
}

void InstallFinalizers(lua_State *L)
{
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kSentinels);

    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, RunFinalizer);
    lua_setfield(L, -2, "__gc");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kSentinelMeta);

    lua_getglobal(L, "setmetatable");
    lua_pushcclosure(L, SetMetatableFromLua, 1);
    lua_setglobal(L, "setmetatable");
}

// resume and wrap of the coroutine table (the one package.loaded holds too)
// with the look at the quit request.
void CheckCoroutines(lua_State *L)
{
    lua_getglobal(L, LUA_COLIBNAME);
    lua_getfield(L, -1, "resume");
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, Wrap, 1);
    lua_setfield(L, -3, "wrap");
    lua_pushcclosure(L, CheckedResume, 1);
    lua_setfield(L, -2, "resume");
    lua_pop(L, 1);
}

// The debug library down to traceback, in its own table (so under every
// name it has: the global, package.loaded.debug): the rest reaches the
// unrestricted load through upvalues, removes the quit hook, reads
// standard input, and opens every table and function to change.
void RestrictDebug(lua_State *L)
{
    lua_getglobal(L, LUA_DBLIBNAME);
    int lib = lua_gettop(L);
    lua_getfield(L, lib, "traceback");
    lua_pushnil(L);
    while (lua_next(L, lib))
    {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, lib);
    }
    lua_setfield(L, lib, "traceback");
    lua_pop(L, 1);
}

// The package library without native code or the file system: no loadlib,
// no searchpath (it opens any path it is given), and one searcher table, the
// original (so package.loaders, Lua 5.1's name for it, is the same), that
// holds the preload searcher and the data directories' only. No search
// path of the environment's (LUA_PATH and friends were read when the
// library opened; they are overwritten here).
void RestrictPackages(lua_State *L)
{
    lua_getglobal(L, LUA_LOADLIBNAME);
    int package = lua_gettop(L);
    lua_pushnil(L);
    lua_setfield(L, package, "loadlib");
    lua_pushnil(L);
    lua_setfield(L, package, "searchpath");
    lua_pushliteral(L, "");
    lua_setfield(L, package, "cpath");
    lua_pushliteral(L, "");
    lua_setfield(L, package, "path");
    lua_getfield(L, package, "searchers");
    int searchers = lua_gettop(L);
    for (int i = (int)lua_rawlen(L, searchers); i > 1; --i)
    {
        lua_pushnil(L);
        lua_rawseti(L, searchers, i);
    }
    lua_pushcfunction(L, SearchDataDirectories);
    lua_rawseti(L, searchers, 2);
    lua_getfield(L, package, "loaders");
    bool alias = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (alias)
    {
        lua_pushvalue(L, searchers);
        lua_setfield(L, package, "loaders");
    }
    lua_pop(L, 2);
}

// package.path as it would read for the data directories, for scripts that
// look; require itself does not read it. Called from C++ (ExecLua), where
// an error would reach the panic handler.
void DescribeSearchPath(lua_State *L)
{
    lua_getglobal(L, LUA_LOADLIBNAME);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    {
        String path;
        for (String const &candidate : System::GetPathList("lua/?.lua"))
        {
            if (path.Count())
                path += ";";
            path += candidate;
        }
        PushSafely(L, path.C());
    }
    lua_pushliteral(L, "path");
    lua_insert(L, -2);
    lua_rawset(L, -3);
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
    RestrictDebug(L);
    CheckCoroutines(L);
    InstallFinalizers(L);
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
    // Closing runs the finalizers still due. The shell's check went with its
    // window; they get a budget of their own instead, and are stopped once
    // it is spent.
    g_closedeadline = Platform::Counter() + (int64_t)kCloseBudgetMs * 1000000;
    lua_close(m_state);
    g_state = nullptr;
    g_closedeadline = 0;
    g_stopping = false;
}

lua_State *LuaHost::GetState() { return g_state; }

void LuaHost::SetInterruptCheck(InterruptFn check)
{
    g_interrupt = check;
    g_stopping = false;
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
    size_t len;
    char const *name = lua_tolstring(L, 1, &len);
    int status = RunFile(L, name, len);
    if (status == 1)
    {
        char const *msg = lua_tostring(L, -1);
        Log::Error("Lua file %s failed: %s\n", name, msg ? msg : "(error object is not a string)");
    }
    // The message of a file that did not run, then the one value a run
    // leaves: the error, the topmost result, or the name.
    lua_pop(L, status == LUA_ERRFILE ? 2 : 1);
    return status;
}

int LuaHost::DoFileFromLua(lua_State *L)
{
    size_t len;
    char const *name = luaL_checklstring(L, 1, &len);
    lua_settop(L, 1);
    int status = RunFile(L, name, len);
    if (status == 0)
        return lua_gettop(L) - 1;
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
