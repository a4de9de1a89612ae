// Scripts through the data directories: ExecLua's results and log lines,
// the libraries opened, the runner's status codes, and dofile from Lua.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "logcapture.h"
#include "luahost.h"
#include "system.h"

using namespace qub;
using qub::test::LogCapture;

namespace
{

std::string const kRoot = QUB_TEST_DATA_DIR "luadirs/";

class LuaTest : public ::testing::Test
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

TEST_F(LuaTest, MissingScriptIsLoggedAndFails)
{
    EXPECT_FALSE(ExecLua("lua/absent.lua"));
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"ERROR: could not find Lua file lua/absent.lua\n"});
}

TEST_F(LuaTest, DirectoryIsNoScript)
{
    // "lua" is a directory in every data directory; "" names the data
    // directories themselves. Neither may run as an empty script.
    EXPECT_FALSE(ExecLua("lua"));
    EXPECT_FALSE(ExecLua(""));
    EXPECT_EQ(m_log.Lines(), (std::vector<std::string>{"ERROR: could not find Lua file lua\n",
                                                       "ERROR: could not find Lua file \n"}));
}

TEST_F(LuaTest, FirstDataDirectoryWins)
{
    Clear("where");
    EXPECT_TRUE(ExecLua("lua/init.lua"));
    EXPECT_EQ(Global("where"), "bin");
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{Loading("bin/lua/init.lua")});
}

TEST_F(LuaTest, LibrariesOpenedAndIoOsAbsent)
{
    EXPECT_TRUE(ExecLua("lua/libs.lua"));
    EXPECT_EQ(Global("libs_ok"), "true");

    Clear("reached");
    EXPECT_FALSE(ExecLua("lua/os_exit.lua"));
    EXPECT_FALSE(ExecLua("lua/io_open.lua"));
    EXPECT_EQ(Global("reached"), "nil");
}

TEST_F(LuaTest, SyntaxAndRuntimeErrorsFailWithoutMessage)
{
    Clear("before_error");
    EXPECT_FALSE(ExecLua("lua/syntax.lua"));
    EXPECT_FALSE(ExecLua("lua/runtime.lua"));
    EXPECT_EQ(Global("before_error"), "true");
    // Only the loading lines: the error text is dropped.
    EXPECT_EQ(m_log.Lines(), (std::vector<std::string>{Loading("bin/lua/../../src/lua/syntax.lua"),
                                                       Loading("bin/lua/../../src/lua/runtime.lua")}));
}

TEST_F(LuaTest, RunnerStatusCodes)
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

TEST_F(LuaTest, ScriptResultsDoNotStayOnTheStack)
{
    EXPECT_TRUE(ExecLua("lua/many.lua"));
    EXPECT_EQ(lua_gettop(L), 0);
    // So the next script's name is argument 1 again.
    Clear("where");
    EXPECT_TRUE(ExecLua("lua/init.lua"));
    EXPECT_EQ(Global("where"), "bin");
}

TEST_F(LuaTest, DofileFromScripts)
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

TEST_F(LuaTest, UncaughtDofileFailureFailsTheScript)
{
    Clear("reached");
    EXPECT_FALSE(ExecLua("lua/dofile_uncaught.lua"));
    EXPECT_EQ(Global("reached"), "nil");
}

TEST_F(LuaTest, NoDataDirectoryUsesTheBareName)
{
    System::ResetForTest();
    EXPECT_FALSE(ExecLua("lua/nowhere-at-all.lua"));
    EXPECT_TRUE(m_log.Has("ERROR: could not find Lua file lua/nowhere-at-all.lua\n"));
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
