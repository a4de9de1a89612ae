// Scripts through the data directories: ExecLua's results and log lines,
// the libraries opened, the runner's status codes, and dofile from Lua.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <cstdio>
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

class LuaHostTest : public ::testing::Test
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

    std::string Global(char const *name)
    {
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

    static std::string Loading(std::string const &path) { return "DEBUG: loading Lua file " + kRoot + path + "\n"; }

    LogCapture m_log;
    lua_State *L = nullptr;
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
    EXPECT_EQ(m_log.Lines(), (std::vector<std::string>{"ERROR: could not find Lua file lua\n",
                                                       "ERROR: could not find Lua file \n"}));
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
    // The chunk is named after its text, as Lua names a string's chunk.
    EXPECT_EQ(m_log.Lines(),
              (std::vector<std::string>{
                  Loading("bin/lua/../../src/lua/syntax.lua"),
                  "ERROR: Lua file lua/syntax.lua failed: [string \"x = = 1...\"]:1: unexpected symbol near '='\n",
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
