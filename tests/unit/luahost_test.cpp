// Scripts through the data directories: ExecLua's results and log lines,
// the libraries opened, the runner's status codes, dofile from Lua, and
// what a script cannot do: leave the data directories, load native code or
// bytecode, escape the quit check, outgrow the caps.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

#include "logcapture.h"
#include "luahost.h"
#include "system.h"

using namespace qub;
using qub::test::LogCapture;

namespace
{

std::string const kRoot = QUB_TEST_DATA_DIR "luadirs/";

class LuaFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log.Clear();
        L = LuaHost::GetState();
        ASSERT_NE(L, nullptr);
        ASSERT_EQ(lua_gettop(L), 0);
    }

    void TearDown() override
    {
        EXPECT_EQ(lua_gettop(L), 0);
        System::ResetForTest();
    }

    std::string Global(char const *name) { return Global(L, name); }

    static std::string Global(lua_State *S, char const *name)
    {
        lua_State *L = S;
        lua_getglobal(L, name);
        // A value without a text form (a table, a function) shows as its
        // type, so a script gone wrong fails a comparison, not the binary.
        std::string v;
        if (lua_isnil(L, -1))
            v = "nil";
        else if (lua_isboolean(L, -1))
            v = lua_toboolean(L, -1) ? "true" : "false";
        else if (char const *text = lua_tostring(L, -1))
            v = text;
        else
            v = std::string("<") + luaL_typename(L, -1) + ">";
        lua_pop(L, 1);
        return v;
    }

    void Clear(char const *name)
    {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }

    LogCapture m_log;
    lua_State *L = nullptr;
};

class LuaHostTest : public LuaFixture
{
protected:
    void SetUp() override
    {
        // Binary dir first, then the solution dir + "../../src/", then the
        // project dir.
        std::string exe = kRoot + "bin/brevandor";
        char *argv[] = {exe.data(), nullptr};
        System::ResetForTest();
        System::Init(1, argv, (kRoot + "project/").c_str(), (kRoot + "bin/lua/").c_str(), "");
        LuaFixture::SetUp();
    }

    static std::string Loading(std::string const &path) { return "DEBUG: loading Lua file " + kRoot + path + "\n"; }
};

// Data directories made for the case: <scratch>/game/src/ and
// <scratch>/game/, with <scratch> itself outside them.
class LuaSandboxTest : public LuaFixture
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qub-lua-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        std::string exe = m_root + "/game/brevandor";
        char *argv[] = {exe.data(), nullptr};
        System::ResetForTest();
        System::Init(1, argv, "", "", "");
        LuaFixture::SetUp();
    }

    void TearDown() override
    {
        LuaHost::SetInterruptCheck(nullptr);
        LuaFixture::TearDown();
        std::filesystem::remove_all(m_root);
    }

    // A file in the data directory <scratch>/game/ (or, with "../", beside it).
    std::string Write(std::string const &name, std::string const &bytes)
    {
        std::string path = m_root + "/game/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    bool Run(std::string const &script)
    {
        Write("lua/case.lua", script);
        return ExecLua("lua/case.lua");
    }

    std::string m_root;
};

} // namespace

TEST_F(LuaHostTest, MissingScriptIsLoggedAndFails)
{
    EXPECT_FALSE(ExecLua("lua/absent.lua"));
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"ERROR: could not find Lua file lua/absent.lua\n"});
}

TEST_F(LuaHostTest, DirectoryIsNoScript)
{
    // "lua" is a directory in every data directory; "" names the data
    // directories themselves. Neither may run as an empty script.
    EXPECT_FALSE(ExecLua("lua"));
    EXPECT_FALSE(ExecLua(""));
    EXPECT_EQ(m_log.Lines(),
              (std::vector<std::string>{"ERROR: could not read Lua file lua: " + kRoot + "bin/lua: not a regular file\n",
                                        "ERROR: could not read Lua file : " + kRoot + "bin/: not a regular file\n"}));
}

TEST_F(LuaHostTest, FirstDataDirectoryWins)
{
    Clear("where");
    EXPECT_TRUE(ExecLua("lua/init.lua"));
    EXPECT_EQ(Global("where"), "bin");
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{Loading("bin/lua/init.lua")});
}

TEST_F(LuaHostTest, LibrariesOpenedAndIoOsAbsent)
{
    EXPECT_TRUE(ExecLua("lua/libs.lua"));
    EXPECT_EQ(Global("libs_ok"), "true");

    Clear("reached");
    EXPECT_FALSE(ExecLua("lua/os_exit.lua"));
    EXPECT_FALSE(ExecLua("lua/io_open.lua"));
    EXPECT_EQ(Global("reached"), "nil");
}

TEST_F(LuaHostTest, SyntaxAndRuntimeErrorsFailWithTheirMessage)
{
    Clear("before_error");
    EXPECT_FALSE(ExecLua("lua/syntax.lua"));
    EXPECT_FALSE(ExecLua("lua/runtime.lua"));
    EXPECT_EQ(Global("before_error"), "true");
    // The chunk is named after its file, never after its text.
    EXPECT_EQ(m_log.Lines(),
              (std::vector<std::string>{
                  Loading("bin/lua/../../src/lua/syntax.lua"),
                  "ERROR: Lua file lua/syntax.lua failed: lua/syntax.lua:1: unexpected symbol near '='\n",
                  Loading("bin/lua/../../src/lua/runtime.lua"), "ERROR: Lua file lua/runtime.lua failed: boom\n"}));
}

TEST_F(LuaHostTest, RunnerStatusCodes)
{
    struct Case
    {
        char const *what;
        int push; // 0 nothing, 1 nil, 2 a table, 3 the name
        char const *name;
        int status;
    };
    Case const cases[] = {
        {"no argument", 0, nullptr, LUA_ERRFILE},
        {"nil", 1, nullptr, LUA_ERRFILE},
        {"not a name", 2, nullptr, LUA_ERRFILE},
        {"found and ran", 3, "lua/init.lua", 0},
        {"syntax error", 3, "lua/syntax.lua", 1},
        {"runtime error", 3, "lua/runtime.lua", 1},
        {"missing", 3, "lua/absent.lua", LUA_ERRFILE},
    };
    for (Case const &c : cases)
    {
        lua_settop(L, 0);
        if (c.push == 1)
            lua_pushnil(L);
        else if (c.push == 2)
            lua_newtable(L);
        else if (c.push == 3)
            lua_pushstring(L, c.name);
        EXPECT_EQ(LuaHost::DoFile(L), c.status) << c.what;
    }
    lua_settop(L, 0);
}

TEST_F(LuaHostTest, ScriptResultsDoNotStayOnTheStack)
{
    EXPECT_TRUE(ExecLua("lua/many.lua"));
    EXPECT_EQ(lua_gettop(L), 0);
    // So the next script's name is argument 1 again.
    Clear("where");
    EXPECT_TRUE(ExecLua("lua/init.lua"));
    EXPECT_EQ(Global("where"), "bin");
}

TEST_F(LuaHostTest, DofileFromScripts)
{
    Clear("lib_runs");
    ASSERT_TRUE(ExecLua("lua/dofile.lua"));
    // Found in the third data directory, results returned.
    EXPECT_EQ(Global("got"), "lib,2,3");
    EXPECT_EQ(Global("count"), "3");
    EXPECT_EQ(Global("lib_runs"), "2");
    EXPECT_EQ(Global("nothing"), "0");
    // Failures are Lua errors carrying the message.
    EXPECT_EQ(Global("missing"), "false:could not find Lua file lua/absent.lua");
    EXPECT_EQ(Global("runtime"), "false:boom");
    EXPECT_EQ(Global("syntax_ok"), "false");
    EXPECT_NE(Global("syntax_err").find(":1: unexpected symbol near '='"), std::string::npos)
        << Global("syntax_err");
    // Lua names the function "dofile" or "_G.dofile", depending on its
    // table order.
    EXPECT_NE(Global("noname").find("false:bad argument #1 to '"), std::string::npos);
    EXPECT_NE(Global("noname").find("dofile' (string expected, got no value)"), std::string::npos);
    EXPECT_NE(Global("tablename").find("dofile' (string expected, got table)"), std::string::npos);

    EXPECT_EQ(m_log.Count(Loading("project/lua/lib.lua")), 2);
    EXPECT_EQ(m_log.Count("ERROR: could not find Lua file lua/absent.lua\n"), 1);
}

TEST_F(LuaHostTest, UncaughtDofileFailureFailsTheScript)
{
    Clear("reached");
    EXPECT_FALSE(ExecLua("lua/dofile_uncaught.lua"));
    EXPECT_EQ(Global("reached"), "nil");
}

TEST_F(LuaHostTest, NoDataDirectoryUsesTheBareName)
{
    System::ResetForTest();
    EXPECT_FALSE(ExecLua("lua/nowhere-at-all.lua"));
    EXPECT_TRUE(m_log.Has("ERROR: could not find Lua file lua/nowhere-at-all.lua\n"));
}

// require, load and loadfile reach the data directories and text only.
TEST_F(LuaHostTest, ScriptsReachDataFilesAndTextChunksOnly)
{
    // A module where a script would have looked before: the working
    // directory.
    char dir[] = "/tmp/qub-lua-cwd-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string evil = std::string(dir) + "/evil.lua";
    FILE *f = fopen(evil.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("evil_ran = true\nreturn {}\n", f);
    fclose(f);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    Clear("evil_ran");
    bool ran = ExecLua("lua/sandbox.lua");
    EXPECT_EQ(chdir(here), 0);
    unlink(evil.c_str());
    rmdir(dir);
    ASSERT_TRUE(ran) << m_log.Text();

    struct Row
    {
        char const *global;
        char const *want;
    };
    Row const rows[] = {
        {"req_mod", "mod"},
        {"req_again", "mod"},
        {"mod_loads", "1"}, // require caches; loadfile's run counts in its own env
        {"req_sub", "pkg.sub"},
        {"req_evil_ok", "false"},
        {"evil_ran", "nil"},
        {"loadlib_type", "nil"},
        {"searchers", "2"}, // preload and the data directories
        {"cpath", ""},
        {"bc_fn", "nil"},
        {"bc_mode_fn", "nil"},
        {"text_result", "42"},
        {"ls_fn", "nil"},
        {"lf_result", "pkg.sub"},
        {"lf_missing", "nil"},
        {"lf_err", "could not find Lua file lua/absent.lua"},
        {"lf_noname", "false"},
        {"lf_env", "1"},
    };
    for (Row const &r : rows)
        EXPECT_EQ(Global(r.global), r.want) << r.global;
    EXPECT_NE(Global("req_evil_err").find("no file lua/evil.lua in the data directories"), std::string::npos)
        << Global("req_evil_err");
    EXPECT_NE(Global("bc_err").find("attempt to load a binary chunk"), std::string::npos) << Global("bc_err");
    // What package.path says is where require looks.
    ExecLua("lua/init.lua");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    EXPECT_EQ(std::string(lua_tostring(L, -1)), kRoot + "bin/lua/?.lua;" + kRoot + "bin/lua/../../src/lua/?.lua;" +
                                                    kRoot + "project/lua/?.lua");
    lua_pop(L, 2);
}

TEST_F(LuaHostTest, AScriptsMemoryIsBounded)
{
    Clear("hog_finished");
    EXPECT_FALSE(ExecLua("lua/hog.lua"));
    EXPECT_EQ(Global("hog_started"), "true");
    EXPECT_EQ(Global("hog_finished"), "nil");
    EXPECT_TRUE(m_log.Has("ERROR: Lua file lua/hog.lua failed: not enough memory\n")) << m_log.Text();
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_LT(LuaHost::MemoryInUse(), LuaHost::kMemoryLimit / 4);
    // The interpreter is fine afterwards.
    EXPECT_TRUE(ExecLua("lua/init.lua"));
}

TEST_F(LuaHostTest, AQuitRequestStopsARunawayScript)
{
    static int asked;
    asked = 0;
    LuaHost::SetInterruptCheck([] { return ++asked > 3; });
    Clear("spin_started");
    bool ran = ExecLua("lua/spin.lua");
    LuaHost::SetInterruptCheck(nullptr);
    EXPECT_FALSE(ran);
    EXPECT_EQ(Global("spin_started"), "true");
    // The fourth look stops it; the script's pcall catches that error and
    // the next instruction stops it again.
    EXPECT_GE(asked, 4);
    EXPECT_TRUE(m_log.Has("ERROR: Lua file lua/spin.lua failed: script stopped: the program is quitting\n"))
        << m_log.Text();
    // Without a quit request scripts run as before.
    EXPECT_TRUE(ExecLua("lua/init.lua"));
}

// Every searcher a script can reach, under any name, finds only what the
// data directories hold; no function of the debug library but traceback
// is left, under any name.
TEST_F(LuaSandboxTest, NoSearcherOrDebugFunctionReachesPastTheDataDirectories)
{
    // Where Lua's own searchers would look: the working directory.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    Write("../evil.lua", "evil_ran = true\nreturn {}\n");
    ASSERT_EQ(chdir(m_root.c_str()), 0);
    Clear("evil_ran");
    bool ran = Run("package.path = './?.lua;' .. package.path\n"
                   "package.cpath = './?.so;' .. package.cpath\n"
                   "local names = {}\n"
                   "found = 0\n"
                   "for _, list in ipairs({package.searchers, package.loaders or {}}) do\n"
                   "  for _, searcher in ipairs(list) do\n"
                   "    names[searcher] = true\n"
                   "    if type(searcher('evil')) == 'function' then found = found + 1 end\n"
                   "  end\n"
                   "end\n"
                   "searchers = 0\n"
                   "for _ in pairs(names) do searchers = searchers + 1 end\n"
                   "same_list = package.loaders == nil or package.loaders == package.searchers\n"
                   "searchpath = type(package.searchpath)\n"
                   "local fields = {}\n"
                   "for k in pairs(debug) do fields[#fields + 1] = k end\n"
                   "table.sort(fields)\n"
                   "debug_fields = table.concat(fields, ',')\n"
                   "debug_everywhere = require('debug') == debug and package.loaded.debug == debug\n"
                   "traceback = debug.traceback('here'):match('^here\\nstack traceback:') ~= nil\n");
    EXPECT_EQ(chdir(here), 0);
    ASSERT_TRUE(ran) << m_log.Text();
    struct Row
    {
        char const *global, *want;
    } const rows[] = {
        {"found", "0"},      {"evil_ran", "nil"},        {"searchers", "2"},
        {"same_list", "true"}, {"searchpath", "nil"},    {"debug_fields", "traceback"},
        {"debug_everywhere", "true"}, {"traceback", "true"},
    };
    for (Row const &r : rows)
        EXPECT_EQ(Global(r.global), r.want) << r.global;
}

// string.dump's output fed back through every loader left, and a
// precompiled file through every file loader: none runs it.
TEST_F(LuaSandboxTest, NoLoaderTakesABinaryChunk)
{
    ASSERT_EQ(luaL_loadstring(L, "bc_ran = true"), LUA_OK);
    std::string bytecode;
    lua_dump(
        L,
        [](lua_State *, void const *p, size_t n, void *out) {
            ((std::string *)out)->append((char const *)p, n);
            return 0;
        },
        &bytecode);
    lua_pop(L, 1);
    Write("lua/bc.lua", bytecode);
    Clear("bc_ran");
    ASSERT_TRUE(Run("local dump = string.dump(function() bc_ran = true end)\n"
                    "local sent = false\n"
                    "local function reader() if not sent then sent = true return dump end end\n"
                    "local tries = {\n"
                    "  load = function() return load(dump) end,\n"
                    "  load_mode_b = function() return load(dump, 'x', 'b') end,\n"
                    "  load_reader = function() return load(reader) end,\n"
                    "  loadstring = function() return (loadstring or load)(dump) end,\n"
                    "  loadfile = function() return loadfile('lua/bc.lua') end,\n"
                    "  loadfile_mode_b = function() return loadfile('lua/bc.lua', 'b') end,\n"
                    "  dofile = function() return dofile('lua/bc.lua') end,\n"
                    "  require = function() return require('bc') end,\n"
                    "}\n"
                    "local took = {}\n"
                    "refusals = 0\n"
                    "for name, try in pairs(tries) do\n"
                    "  local ok, chunk, err = pcall(try)\n"
                    "  if ok and type(chunk) == 'function' then took[#took + 1] = name end\n"
                    "  local why = ok and err or chunk\n"
                    "  if tostring(why):find('attempt to load a binary chunk', 1, true) then refusals = refusals + 1 end\n"
                    "end\n"
                    "took_binary = table.concat(took, ',')\n"))
        << m_log.Text();
    EXPECT_EQ(Global("took_binary"), "");
    EXPECT_EQ(Global("bc_ran"), "nil");
    EXPECT_EQ(Global("refusals"), "8");
}

// dofile, loadfile, require and the runner itself take relative names
// inside the data directories only.
TEST_F(LuaSandboxTest, NamesOutsideTheDataDirectoriesAreRefused)
{
    Write("../outside.lua", "outside_ran = true\n");
    Write("lua/inside.lua", "inside_ran = true\n");
    Clear("outside_ran");
    Clear("inside_ran");
    std::string const outside = m_root + "/outside.lua";
    char const *const names[] = {"../outside.lua", "lua/../../outside.lua", "lua\\..\\..\\outside.lua",
                                 "C:/outside.lua", "\\outside.lua"};
    std::vector<std::string> refusals;
    for (char const *name : names)
        refusals.push_back(std::string("refusing Lua file ") + name +
                           ": not a relative path inside the data directories");
    refusals.push_back("refusing Lua file " + outside + ": not a relative path inside the data directories");

    std::string script = "results = {}\nlocal names = {";
    for (char const *name : names)
    {
        script += "'";
        for (char const *c = name; *c; ++c)
            script += *c == '\\' ? std::string("\\\\") : std::string(1, *c);
        script += "', ";
    }
    script += "'" + outside + "'}\n"
              "for _, name in ipairs(names) do\n"
              "  local _, derr = pcall(dofile, name)\n"
              "  local f, lerr = loadfile(name)\n"
              "  results[#results + 1] = tostring(derr) .. '|' .. tostring(f) .. '|' .. tostring(lerr)\n"
              "end\n"
              "results = table.concat(results, '\\n')\n"
              "dofile('lua/./inside.lua')\n"
              "local ok = pcall(dofile, 'lua/inside.lua\\0../outside.lua')\n"
              "nul_name = ok\n";
    ASSERT_TRUE(Run(script)) << m_log.Text();
    std::string want;
    for (std::string const &r : refusals)
        want += (want.empty() ? "" : "\n") + r + "|nil|" + r;
    EXPECT_EQ(Global("results"), want);
    EXPECT_EQ(Global("outside_ran"), "nil");
    EXPECT_EQ(Global("inside_ran"), "true");
    EXPECT_EQ(Global("nul_name"), "false");

    m_log.Clear();
    EXPECT_FALSE(ExecLua("../outside.lua"));
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"ERROR: refusing Lua file ../outside.lua: not a relative "
                                                      "path inside the data directories\n"});
    EXPECT_EQ(Global("outside_ran"), "nil");
}

// The whole text is compiled: a NUL byte is a syntax error that names the
// file, and a NUL inside a string is part of it.
TEST_F(LuaSandboxTest, ANulByteIsPartOfTheText)
{
    Clear("before_nul");
    Write("lua/nul.lua", std::string("before_nul = true\n\0after = 1\n", 29));
    EXPECT_FALSE(ExecLua("lua/nul.lua"));
    EXPECT_EQ(Global("before_nul"), "nil");
    std::vector<std::string> lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 2u) << m_log.Text();
    EXPECT_EQ(lines[1], "ERROR: Lua file lua/nul.lua failed: lua/nul.lua:2: unexpected symbol\n");

    EXPECT_TRUE(Run(std::string("nul_string = #'a\0b'\n", 20))) << m_log.Text();
    EXPECT_EQ(Global("nul_string"), "3");
}

// A file above the limit is refused by its size, before it is read, by
// every way in; one at the limit loads.
TEST_F(LuaSandboxTest, AFileAboveTheSizeLimitIsRefusedBeforeItIsRead)
{
    long long const limit = LuaHost::kScriptSizeLimit;
    std::string const big = Write("lua/big.lua", "");
    ASSERT_EQ(truncate(big.c_str(), limit + 1), 0); // sparse: nothing to read but zeros
    std::string const refusal = big + " is too large: " + std::to_string(limit + 1) + " bytes, more than the " +
                                std::to_string(limit >> 20) + " MiB a script may have";
    EXPECT_FALSE(ExecLua("lua/big.lua"));
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"ERROR: Lua file lua/big.lua failed: " + refusal + "\n"});

    ASSERT_TRUE(Run("local ok\n"
                    "ok, dofile_err = pcall(dofile, 'lua/big.lua')\n"
                    "loadfile_fn, loadfile_err = loadfile('lua/big.lua')\n"
                    "ok, require_err = pcall(require, 'big')\n"))
        << m_log.Text();
    EXPECT_EQ(Global("dofile_err"), refusal);
    EXPECT_EQ(Global("loadfile_fn"), "nil");
    EXPECT_EQ(Global("loadfile_err"), refusal);
    EXPECT_EQ(Global("require_err"), "error loading module big from lua/big.lua:\n\t" + refusal);

    std::string const atlimit = "at_limit = true --" + std::string((size_t)limit - 18, ' ');
    ASSERT_EQ(atlimit.size(), (size_t)limit);
    Clear("at_limit");
    EXPECT_TRUE(Run(atlimit)) << m_log.Text();
    EXPECT_EQ(Global("at_limit"), "true");
}

// A require that fails to compile raises its error after the host's copy
// of the text is gone: many of them take no memory.
TEST_F(LuaSandboxTest, FailingRequiresLeaveNothingBehind)
{
    Write("lua/broken.lua", "-- " + std::string(1 << 20, 'x') + "\nthis is not Lua\n");
    auto inuse = [] { return (long long)mallinfo2().uordblks; };
    ASSERT_TRUE(Run("for i = 1, 3 do pcall(require, 'broken') end\n")) << m_log.Text();
    lua_gc(L, LUA_GCCOLLECT, 0);
    long long before = inuse();
    ASSERT_TRUE(Run("for i = 1, 40 do\n"
                    "  local ok, err = pcall(require, 'broken')\n"
                    "  assert(not ok and err:find('lua/broken.lua:2:', 1, true), err)\n"
                    "end\n"))
        << m_log.Text();
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_LT(inuse() - before, 8ll << 20);
}

// The quit check reaches code in nested coroutines that each stay under
// the hook's interval, and code in finalizers, which Lua runs with hooks
// off. Each script would end by itself after seconds.
TEST_F(LuaSandboxTest, TheQuitCheckReachesCoroutinesAndFinalizers)
{
    struct Row
    {
        char const *what, *script, *error;
    } const rows[] = {
        {"nested coroutines",
         "for round = 1, 100 do\n"
         "  coroutine.wrap(function()\n"
         "    for i = 1, 100 do\n"
         "      local co = coroutine.create(function() for j = 1, 20000 do end end)\n"
         "      coroutine.resume(co)\n"
         "    end\n"
         "  end)()\n"
         "end\n"
         "finished = true\n",
         "script stopped: the program is quitting"},
        {"a finalizer",
         "setmetatable({}, {__gc = function() for i = 1, 300000000 do end finished = true end})\n"
         "collectgarbage()\n",
         "error in __gc metamethod (script stopped: the program is quitting)"},
    };
    for (Row const &r : rows)
    {
        SCOPED_TRACE(r.what);
        LuaHost::SetInterruptCheck([] { return true; });
        Clear("finished");
        m_log.Clear();
        EXPECT_FALSE(Run(r.script));
        LuaHost::SetInterruptCheck(nullptr);
        EXPECT_EQ(Global("finished"), "nil");
        std::vector<std::string> lines = m_log.Lines();
        ASSERT_EQ(lines.size(), 2u) << m_log.Text();
        EXPECT_NE(lines[1].find(r.error), std::string::npos) << lines[1];
    }
}

// Finalizers keep Lua's rules, as a plain interpreter shows them: the __gc
// the metatable has when the table dies runs, once, in Lua's order; only a
// metatable that had one when it was set makes a table finalized; the
// metatable stays the script's; errors read as Lua's own.
TEST_F(LuaSandboxTest, FinalizersRunAsLuaRunsThem)
{
    std::string const script = "order = ''\n"
                               "local mt = {__gc = function(t) order = order .. t.name end}\n"
                               "setmetatable({name = 'a'}, mt)\n"
                               "local late = setmetatable({name = 'x'}, {})\n"
                               "getmetatable(late).__gc = function() order = order .. 'late' end\n"
                               "local kept = setmetatable({name = 'k'}, mt)\n"
                               "local twice = setmetatable(setmetatable({name = 't'}, mt), mt)\n"
                               "mt.__gc = function(t) order = order .. t.name:upper() end\n"
                               "late, kept, twice = nil, nil, nil\n"
                               "collectgarbage() collectgarbage()\n"
                               "local back = setmetatable({name = 'r'}, {__gc = function(t) revived = t end})\n"
                               "back = nil collectgarbage() collectgarbage()\n"
                               "revived_name = revived.name\n"
                               "revived = nil collectgarbage()\n"
                               "same_mt = getmetatable(setmetatable({}, mt)) == mt and type(mt.__gc) == 'function'\n"
                               "protected = setmetatable({}, {__metatable = 'no', __gc = function() end})\n"
                               "ok_protected, err_protected = pcall(setmetatable, protected, {})\n"
                               "ok_number, err_number = pcall(setmetatable, 1, mt)\n"
                               "ok_mt, err_mt = pcall(setmetatable, {}, 1)\n"
                               "setmetatable({}, {__gc = function() error('in gc', 0) end})\n"
                               "ok_gc, err_gc = pcall(collectgarbage)\n";
    ASSERT_TRUE(Run(script)) << m_log.Text();

    lua_State *plain = luaL_newstate();
    luaL_openlibs(plain);
    ASSERT_EQ(luaL_dostring(plain, script.c_str()), LUA_OK) << lua_tostring(plain, -1);
    // Lua names a function called through pcall "setmetatable" or
    // "_G.setmetatable", depending on its table order.
    auto unqualified = [](std::string v) {
        if (size_t at = v.find("'_G."); at != std::string::npos)
            v.erase(at + 1, 3);
        return v;
    };
    for (char const *name : {"order", "revived_name", "same_mt", "ok_protected", "err_protected", "ok_number",
                             "err_number", "ok_mt", "err_mt", "ok_gc", "err_gc"})
        EXPECT_EQ(unqualified(Global(name)), unqualified(Global(plain, name))) << name;
    EXPECT_EQ(Global("order"), "TKA");
    lua_close(plain);
}

// A file that a data directory holds but cannot open is told as such, with
// its reason, not as missing.
TEST_F(LuaSandboxTest, AnUnreadableScriptIsToldWithItsReason)
{
    std::string const loop = m_root + "/game/lua/loop.lua";
    std::filesystem::create_directories(m_root + "/game/lua");
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    EXPECT_FALSE(ExecLua("lua/loop.lua"));
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"ERROR: could not read Lua file lua/loop.lua: " + loop +
                                                      ": Too many levels of symbolic links\n"});
}

TEST(LuaHostDeathTest, ErrorOutsideProtectedCallPanics)
{
    EXPECT_DEATH(
        {
            lua_State *L = LuaHost::GetState();
            lua_pushstring(L, "kaboom");
            lua_error(L);
        },
        "ERROR: kaboom\n");
}
