// The real game binary against an unlucky machine, hostile files and
// runaway scripts: each case ends with a clear line and exit status 0 or 1
// within 5 seconds, and no script reads or runs anything outside the data
// directories.
//
// Cases that need data files run a copy of the binary in a scratch folder:
// the folder is then the first data directory, and the game's own folders
// (built in) still hold the sprite sheet and the font.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "gameprocess.h"
#include "imagefixtures.h"

using qub::test::GameProcess;
using qub::test::Launch;
namespace fs = std::filesystem;

namespace
{

constexpr double kPrompt = 5.0; // seconds a case may take to end

// Peak memory of the game as a player runs it: a sanitizer's shadow memory
// and quarantine would be measured too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kPeakLimitKb = 0;
#else
constexpr long kPeakLimitKb = 300 * 1024;
#endif

// A scratch folder holding a copy of the game.
class GameDir
{
public:
    GameDir()
    {
        char tmpl[] = "/tmp/brevandor-hostile-XXXXXX";
        m_dir = mkdtemp(tmpl);
        fs::copy_file(QUB_GAME_BINARY, m_dir / "brevandor");
    }
    ~GameDir()
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string Binary() const { return (m_dir / "brevandor").string(); }
    std::string Path(std::string const &name) const { return (m_dir / name).string(); }

    void Write(std::string const &name, std::string const &text) const
    {
        fs::create_directories((m_dir / name).parent_path());
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }
    void Fifo(std::string const &name) const
    {
        fs::create_directories((m_dir / name).parent_path());
        ASSERT_EQ(mkfifo(Path(name).c_str(), 0600), 0);
    }

private:
    fs::path m_dir;
};

bool Has(std::string const &text, std::string const &what) { return text.find(what) != std::string::npos; }

// Starts a game from `dir`, waits for its window, starts a round (which
// loads the sprite sheet) and closes it: the game must have run normally,
// whatever the folder held.
void ExpectRunsAndCloses(GameDir const &dir, std::string &err, Launch const &launch = {})
{
    GameProcess game(dir.Binary(), launch);
    ASSERT_TRUE(game.WaitForWindow(10.0)) << game.Stderr();
    GameProcess::Sleep(0.5);
    game.Tap("space");
    GameProcess::Sleep(0.5);
    EXPECT_EQ(game.Close(kPrompt), 0) << game.Stderr();
    err = game.Stderr();
    EXPECT_TRUE(Has(err, "frames required to quit\n")) << err;
}

} // namespace

TEST(HostileTest, StartedWithStandardErrorClosed)
{
    // The X connection would take descriptor 2 and receive the log.
    Launch launch;
    launch.closed_stderr = true;
    GameProcess game(QUB_GAME_BINARY, launch);
    ASSERT_TRUE(game.WaitForWindow(10.0));
    GameProcess::Sleep(0.5);
    EXPECT_EQ(game.Close(kPrompt), 0);
}

TEST(HostileTest, NoDisplayOrNoVideoDriverSaysSo)
{
    struct Row
    {
        char const *what;
        Launch launch;
        char const *line;
        char const *not_line;
    };
    Row const rows[] = {
        {"no DISPLAY", Launch{{}, {"DISPLAY"}, "", false, {}}, "ERROR: cannot open an X display: DISPLAY is not set\n",
         "rendering window"},
        {"a display nobody serves", Launch{{"DISPLAY=:4093"}, {}, "", false, {}},
         "ERROR: cannot open the X display \":4093\"\n", "rendering window"},
        {"a video driver SDL lacks", Launch{{"SDL_VIDEODRIVER=bogus"}, {}, "", false, {}},
         "ERROR: cannot initialise SDL: ", "cannot initialise SDL audio"},
    };
    for (Row const &r : rows)
    {
        SCOPED_TRACE(r.what);
        GameProcess game(QUB_GAME_BINARY, r.launch);
        EXPECT_EQ(game.Wait(kPrompt), 1) << game.Stderr();
        std::string err = game.Stderr();
        EXPECT_TRUE(Has(err, r.line)) << err;
        EXPECT_FALSE(Has(err, r.not_line)) << err;
        EXPECT_FALSE(Has(err, "\x1b")) << "terminal escapes: " << err;
    }
}

TEST(HostileTest, LosingTheXServerEndsTheGameWithAnError)
{
    // A display of its own, to kill.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t xvfb = fork();
    if (xvfb == 0)
    {
        qub::test::ResetSignals();
        dup2(fds[1], 3);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        // -noreset: a server that resets when its last client leaves (our
        // xdotool polls) refuses connections meanwhile, the game's among them.
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset",
               (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    ASSERT_GT(read(fds[0], number, sizeof(number) - 1), 0);
    close(fds[0]);
    std::string display = std::string(":") + std::string(number, strcspn(number, "\n"));

    std::string const mine = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    setenv("DISPLAY", display.c_str(), 1);
    GameProcess game(QUB_GAME_BINARY, Launch{{"DISPLAY=" + display}, {}, "", false, {}});
    bool window = game.WaitForWindow(10.0);
    setenv("DISPLAY", mine.c_str(), 1);
    GameProcess::Sleep(0.5);
    kill(xvfb, SIGKILL);
    waitpid(xvfb, nullptr, 0);
    ASSERT_TRUE(window) << game.Stderr();

    // Exit status 1, not 134 from an abort in static teardown.
    EXPECT_EQ(game.Wait(kPrompt), 1) << game.Stderr();
    EXPECT_TRUE(Has(game.Stderr(), "ERROR: lost the connection to the X display\n")) << game.Stderr();
}

TEST(HostileTest, AnotherClientDestroyingTheWindowEndsTheGameWithAnError)
{
    GameProcess game(QUB_GAME_BINARY);
    ASSERT_TRUE(game.WaitForWindow(10.0)) << game.Stderr();
    GameProcess::Sleep(0.5);
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XDestroyWindow(d, qub::tools::FindWindow("Brevandor"));
    XSync(d, False);
    XCloseDisplay(d);
    EXPECT_EQ(game.Wait(kPrompt), 1) << game.Stderr();
    EXPECT_TRUE(Has(game.Stderr(), "; the window is gone\n")) << game.Stderr();
}

TEST(HostileTest, ARunawayScriptEndsOnCloseAndOnSigterm)
{
    struct Row
    {
        char const *what;
        char const *script;
        int signal; // 0: the window's close
    };
    Row const rows[] = {
        {"loop, closed", "while true do end\n", 0},
        {"loop, SIGTERM", "while true do end\n", SIGTERM},
        {"loop that catches, SIGINT", "while true do pcall(function() while true do end end) end\n", SIGINT},
    };
    for (Row const &r : rows)
    {
        SCOPED_TRACE(r.what);
        GameDir dir;
        dir.Write("lua/init.lua", r.script);
        GameProcess game(dir.Binary());
        ASSERT_TRUE(game.WaitForWindow(10.0)) << game.Stderr();
        GameProcess::Sleep(0.5);
        if (r.signal)
        {
            kill(game.Pid(), r.signal);
            EXPECT_EQ(game.Wait(kPrompt), 0) << game.Stderr();
        }
        else
            EXPECT_EQ(game.Close(kPrompt), 0) << game.Stderr();
        EXPECT_TRUE(Has(game.Stderr(), "ERROR: Lua file lua/init.lua failed: script stopped: the program is quitting\n"))
            << game.Stderr();
    }
}

TEST(HostileTest, AScriptThatAllocatesWithoutEndFailsAndTheGameGoesOn)
{
    GameDir dir;
    dir.Write("lua/init.lua", "local t = {}\nwhile true do t[#t + 1] = string.rep('x', 1000000) .. #t end\n");
    GameProcess game(dir.Binary());
    ASSERT_TRUE(game.WaitForWindow(10.0)) << game.Stderr();
    GameProcess::Sleep(0.5);
    EXPECT_EQ(game.Close(kPrompt), 0) << game.Stderr();
    EXPECT_TRUE(Has(game.Stderr(), "ERROR: Lua file lua/init.lua failed: not enough memory\n")) << game.Stderr();
    if (kPeakLimitKb)
    {
        EXPECT_LT(game.PeakKb(), kPeakLimitKb);
    }
}

TEST(HostileTest, FifosAsTheScriptOrTheSheetAreRefusedWithoutBlocking)
{
    GameDir dir;
    dir.Fifo("lua/init.lua");
    dir.Fifo("data/tiles.png");
    std::string err;
    ASSERT_NO_FATAL_FAILURE(ExpectRunsAndCloses(dir, err));
    EXPECT_TRUE(Has(err, "ERROR: could not find Lua file lua/init.lua\n")) << err;
    EXPECT_TRUE(Has(err, "ERROR: error loading " + dir.Path("data/tiles.png") + ": not a regular file\n")) << err;
}

TEST(HostileTest, APngBombIsRefusedBeforeItIsDecoded)
{
    // 16384 x 16384 one-bit grey, all black: 32 MiB of rows that deflate to
    // some 33 KB, and 1 GiB once decoded to RGBA.
    constexpr uint32_t kSide = 16384;
    qub::test::Bytes raw;
    raw.reserve((size_t)kSide * (kSide / 8 + 1));
    for (uint32_t y = 0; y < kSide; ++y)
        raw += qub::test::Bytes(kSide / 8 + 1, '\0');
    uLongf packed = compressBound((uLong)raw.size());
    qub::test::Bytes zdata(packed, '\0');
    ASSERT_EQ(compress2((Bytef *)zdata.data(), &packed, (Bytef const *)raw.data(), (uLong)raw.size(), 9), Z_OK);
    zdata.resize(packed);
    qub::test::Bytes ihdr;
    qub::test::PutBE32(ihdr, kSide);
    qub::test::PutBE32(ihdr, kSide);
    ihdr += qub::test::Bytes("\x01\x00\x00\x00\x00", 5); // depth 1, grey, no interlace
    qub::test::Bytes png = qub::test::kPngSignature + qub::test::PngChunk("IHDR", ihdr) +
                           qub::test::PngChunk("IDAT", zdata) + qub::test::PngChunk("IEND", "");
    ASSERT_LT(png.size(), 64u * 1024);

    GameDir dir;
    dir.Write("data/tiles.png", png);
    std::string err;
    GameProcess game(dir.Binary());
    ASSERT_TRUE(game.WaitForWindow(kPrompt)) << game.Stderr();
    GameProcess::Sleep(0.5);
    game.Tap("space"); // a round loads the sheet
    GameProcess::Sleep(0.5);
    EXPECT_EQ(game.Close(kPrompt), 0) << game.Stderr();
    err = game.Stderr();
    EXPECT_TRUE(Has(err, "ERROR: error loading " + dir.Path("data/tiles.png") +
                             ": 16384 x 16384 pixels would take 1024 MiB, more than the 64 MiB allowed\n"))
        << err;
    if (kPeakLimitKb)
    {
        EXPECT_LT(game.PeakKb(), kPeakLimitKb);
    }
}

TEST(HostileTest, ScriptsCannotReachOutsideTheDataDirectories)
{
    GameDir dir;
    // What a script might try: a module from the working directory, native
    // code, a precompiled chunk. The script fails loudly if any works.
    dir.Write("lua/init.lua", "package.path = './?.lua;' .. package.path\n"
                              "assert(not pcall(require, 'evil'), 'require reached the working directory')\n"
                              "assert(evil_ran == nil)\n"
                              "assert(package.loadlib == nil, 'loadlib is there')\n"
                              "assert(load(string.dump(function() end)) == nil, 'bytecode loads')\n"
                              "assert(require('mine').ok)\n"
                              "print_nothing = true\n");
    dir.Write("lua/mine.lua", "return {ok = true}\n");
    GameDir cwd;
    cwd.Write("evil.lua", "evil_ran = true\nreturn {}\n");
    cwd.Write("lua/init.lua", "error('the working directory\\'s script ran')\n");
    std::string err;
    Launch launch;
    launch.cwd = cwd.Path("");
    launch.env = {"LUA_PATH=" + cwd.Path("?.lua"), "LUA_PATH_5_2=" + cwd.Path("?.lua"),
                  "LUA_CPATH=" + cwd.Path("?.so")};
    ASSERT_NO_FATAL_FAILURE(ExpectRunsAndCloses(dir, err, launch));
    EXPECT_FALSE(Has(err, "Lua file lua/init.lua failed")) << err;
    EXPECT_TRUE(Has(err, "DEBUG: loading Lua file " + dir.Path("lua/init.lua") + "\n")) << err;
}

TEST(HostileTest, AFinalizerAtExitStillSearchesTheDataDirectories)
{
    GameDir dir;
    dir.Write("lua/init.lua", "setmetatable({}, {__gc = function() dofile('lua/late.lua') end})\n"
                              "holder = setmetatable({}, {__gc = function() dofile('lua/late.lua') end})\n");
    dir.Write("lua/late.lua", "late = true\n");
    GameDir cwd;
    cwd.Write("lua/late.lua", "error('the working directory\\'s script ran')\n");
    std::string err;
    Launch launch;
    launch.cwd = cwd.Path("");
    ASSERT_NO_FATAL_FAILURE(ExpectRunsAndCloses(dir, err, launch));
    EXPECT_TRUE(Has(err, "DEBUG: loading Lua file " + dir.Path("lua/late.lua") + "\n")) << err;
    EXPECT_FALSE(Has(err, cwd.Path("lua/late.lua"))) << err;
}

TEST(HostileTest, TheHeadlessRunOfAGameThatCannotStartFailsPromptly)
{
    char out[] = "/tmp/brevandor-headless-XXXXXX";
    ASSERT_NE(mkdtemp(out), nullptr);
    std::string cmd = std::string("env -u DISPLAY timeout 60 ") + QUB_SOURCE_DIR "scripts/run-game /bin/false " +
                      QUB_XSHOT_BINARY + " " + out + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string said;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof(buf), p))
        said.append(buf, n);
    int status = pclose(p);
    fs::remove_all(out);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_NE(WEXITSTATUS(status), 0) << said;
    EXPECT_NE(WEXITSTATUS(status), 124) << "timed out: " << said;
    EXPECT_TRUE(Has(said, "the game ended before its window appeared")) << said;
}
