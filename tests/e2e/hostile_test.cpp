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
#include <algorithm>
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
    void Copy(std::string const &from, std::string const &name) const
    {
        fs::create_directories((m_dir / name).parent_path());
        fs::copy_file(from, m_dir / name, fs::copy_options::overwrite_existing);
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
    // Coroutines that each stay under the hook's interval, nested; a
    // finalizer, which Lua runs with hooks off; the hook itself asked away.
    char const *const nested = "while true do\n"
                               "  coroutine.wrap(function()\n"
                               "    for i = 1, 100 do coroutine.wrap(function() for j = 1, 20000 do end end)() end\n"
                               "  end)()\n"
                               "end\n";
    char const *const finalizer = "while true do setmetatable({}, {__gc = function() while true do end end}) end\n";
    Row const rows[] = {
        {"loop, closed", "while true do end\n", 0},
        {"loop, SIGTERM", "while true do end\n", SIGTERM},
        {"loop that catches, SIGINT", "while true do pcall(function() while true do end end) end\n", SIGINT},
        {"nested coroutines, closed", nested, 0},
        {"nested coroutines, SIGTERM", nested, SIGTERM},
        {"a finalizer that loops, closed", finalizer, 0},
        {"a finalizer that loops, SIGTERM", finalizer, SIGTERM},
        {"no hook to remove", "pcall(debug.sethook)\nwhile true do end\n", 0},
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
        std::string const err = game.Stderr();
        size_t line = err.find("ERROR: Lua file lua/init.lua failed: ");
        ASSERT_NE(line, std::string::npos) << err;
        EXPECT_NE(err.substr(line, err.find('\n', line) - line).find("script stopped: the program is quitting"),
                  std::string::npos)
            << err;
    }
}

// Finalizers still due when the state closes at exit get a second in all:
// a loop in one ends the game all the same, cleanly.
TEST(HostileTest, AFinalizerThatLoopsAtExitIsStopped)
{
    for (int sig : {0, SIGTERM})
    {
        SCOPED_TRACE(sig ? "SIGTERM" : "closed");
        GameDir dir;
        dir.Write("lua/init.lua", "holder = setmetatable({}, {__gc = function() while true do end end})\n"
                                  "setmetatable({}, {__gc = function() while true do end end})\n");
        GameProcess game(dir.Binary());
        ASSERT_TRUE(game.WaitForWindow(10.0)) << game.Stderr();
        GameProcess::Sleep(0.5);
        if (sig)
        {
            kill(game.Pid(), sig);
            EXPECT_EQ(game.Wait(kPrompt), 0) << game.Stderr();
        }
        else
            EXPECT_EQ(game.Close(kPrompt), 0) << game.Stderr();
        std::string const err = game.Stderr();
        EXPECT_EQ(err.find("Lua file lua/init.lua failed"), std::string::npos) << err;
        EXPECT_TRUE(Has(err, "ERROR: Lua finalizers stopped: still running 1000 ms after the interpreter began to "
                             "close\n"))
            << err;
        EXPECT_TRUE(Has(err, "frames required to quit\n")) << err;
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
    EXPECT_TRUE(Has(err, "ERROR: could not read Lua file lua/init.lua: " + dir.Path("lua/init.lua") +
                             ": not a regular file\n"))
        << err;
    EXPECT_TRUE(Has(err, "ERROR: error loading " + dir.Path("data/tiles.png") + ": not a regular file\n")) << err;
}

// A start-up script that is there but cannot be read is told so, with the
// reason, once.
TEST(HostileTest, AnUnreadableScriptIsToldWithItsReason)
{
    GameDir dir;
    fs::create_directories(dir.Path("lua"));
    ASSERT_EQ(symlink(dir.Path("lua/init.lua").c_str(), dir.Path("lua/init.lua").c_str()), 0);
    std::string err;
    ASSERT_NO_FATAL_FAILURE(ExpectRunsAndCloses(dir, err));
    std::string const line = "ERROR: could not read Lua file lua/init.lua: " + dir.Path("lua/init.lua") +
                             ": Too many levels of symbolic links\n";
    EXPECT_TRUE(Has(err, line)) << err;
    EXPECT_FALSE(Has(err, "could not find Lua file")) << err;
}

// A start-up script far beyond the size a script may have (1 GiB, sparse)
// is refused by its size, before a byte of it is read.
TEST(HostileTest, AHugeScriptIsRefusedBeforeItIsRead)
{
    GameDir dir;
    dir.Write("lua/init.lua", "");
    ASSERT_EQ(truncate(dir.Path("lua/init.lua").c_str(), 1ll << 30), 0);
    std::string err;
    GameProcess game(dir.Binary());
    ASSERT_TRUE(game.WaitForWindow(10.0)) << game.Stderr();
    GameProcess::Sleep(0.5);
    EXPECT_EQ(game.Close(kPrompt), 0) << game.Stderr();
    err = game.Stderr();
    EXPECT_TRUE(Has(err, "ERROR: Lua file lua/init.lua failed: " + dir.Path("lua/init.lua") +
                             " is too large: 1073741824 bytes, more than the 4 MiB a script may have\n"))
        << err;
    if (kPeakLimitKb)
    {
        EXPECT_LT(game.PeakKb(), kPeakLimitKb);
    }
}

// What a script's error or a data path holds reaches standard error as
// text: no terminal escape, no line of its own.
TEST(HostileTest, ScriptErrorsAndPathsCannotDriveTheTerminal)
{
    GameDir dir;
    std::string const odd = dir.Path("a\x1b[2J\nDEBUG: forged line");
    fs::create_directories(odd);
    fs::copy_file(dir.Binary(), odd + "/brevandor");
    fs::create_directories(odd + "/lua");
    std::ofstream(odd + "/lua/init.lua") << "error('\\27]0;owned\\7\\27[2J')\n";
    GameProcess game(odd + "/brevandor");
    ASSERT_TRUE(game.WaitForWindow(10.0)) << game.Stderr();
    GameProcess::Sleep(0.5);
    EXPECT_EQ(game.Close(kPrompt), 0) << game.Stderr();
    std::string const err = game.Stderr();
    EXPECT_TRUE(Has(err, "ERROR: Lua file lua/init.lua failed: lua/init.lua:1: \\x1b]0;owned\\x07\\x1b[2J\n")) << err;
    EXPECT_TRUE(Has(err, "a\\x1b[2J\\nDEBUG: forged line/")) << err;
    EXPECT_FALSE(Has(err, "\nDEBUG: forged")) << err;
    for (char c : err)
        EXPECT_TRUE(c == '\n' || (unsigned char)c >= 0x20) << "control character " << (int)c << " in: " << err;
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

// The wrapper that runs the game with the build-time data directories (in
// the source tree) hidden under empty file systems, as an installed game
// has none: then the copy's own folder is the only one that holds data.
// Empty where no private mount namespace can be had.
std::vector<std::string> HidingBuildTimeData()
{
    std::string script;
    for (char const *dir : {"src", "games/brevandor"})
        script += std::string("mount -t tmpfs brevandor-hidden '") + QUB_SOURCE_DIR + dir + "' || exit 97; ";
    script += "exec \"$@\"";
    std::vector<std::string> wrapper = {"unshare", "--mount", "sh", "-c", script, "sh"};
    std::string probe = "unshare --mount sh -c \"" + script.substr(0, script.find("exec")) + "true\" >/dev/null 2>&1";
    return system(probe.c_str()) == 0 ? wrapper : std::vector<std::string>{};
}

// A JPEG of thousands of scans as the sheet or as the font (read at
// start-up) of a game whose folder is the only one with data, as an
// installed game's is: refused by its header before SDL_image sees it, and
// the game goes on and closes as usual.
TEST(HostileTest, AJpegOfThousandsOfScansIsRefusedBeforeItIsDecoded)
{
    Launch launch;
    launch.wrapper = HidingBuildTimeData();
    if (launch.wrapper.empty())
        GTEST_SKIP() << "no private mount namespace to hide the build-time data directories";
    for (char const *name : {"data/tiles.png", "data/font.png"})
    {
        SCOPED_TRACE(name);
        GameDir dir;
        dir.Copy(QUB_SOURCE_DIR "games/brevandor/data/tiles.png", "data/tiles.png");
        dir.Copy(QUB_SOURCE_DIR "src/data/font.png", "data/font.png");
        dir.Write(name, qub::test::JpegOfScans(5000));
        std::string err;
        ASSERT_NO_FATAL_FAILURE(ExpectRunsAndCloses(dir, err, launch));
        EXPECT_TRUE(Has(err, "ERROR: error loading " + dir.Path(name) + ": more than 100 scans, which no real JPEG has\n"))
            << err;
    }
}

// The searchers under both their names, and require, with every search path
// pointing at a native module: its constructor never runs.
TEST(HostileTest, ScriptsCannotLoadNativeCode)
{
    GameDir dir;
    std::string const mark = dir.Path("native-was-loaded");
    dir.Write("lua/init.lua", std::string("package.cpath = '") + QUB_NATIVE_MODULE + ";' .. package.cpath\n"
                              "package.path = '" + QUB_NATIVE_MODULE + ";' .. package.path\n"
                              "for _, list in ipairs({package.searchers, package.loaders or {}}) do\n"
                              "  for _, searcher in ipairs(list) do\n"
                              "    pcall(searcher, 'evil')\n"
                              "    pcall(searcher, 'evil.sub')\n"
                              "  end\n"
                              "end\n"
                              "assert(not pcall(require, 'evil'))\n"
                              "assert(package.searchpath == nil and package.loadlib == nil)\n");
    std::string err;
    Launch launch;
    launch.env = {"QUB_NATIVE_MARK=" + mark, "LUA_CPATH=" + std::string(QUB_NATIVE_MODULE)};
    ASSERT_NO_FATAL_FAILURE(ExpectRunsAndCloses(dir, err, launch));
    EXPECT_FALSE(Has(err, "Lua file lua/init.lua failed")) << err;
    EXPECT_FALSE(fs::exists(mark)) << "the native module's constructor ran";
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

// A reader of standard error that goes away (`brevandor 2>&1 | head -n 2`)
// leaves the game running: its later lines are dropped, and it ends as
// usual.
TEST(HostileTest, AStandardErrorReaderThatGoesAwayLeavesTheGameRunning)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0); // so the game holds no read end
    Launch launch;
    launch.stderr_fd = fds[1];
    GameProcess game(QUB_GAME_BINARY, launch);
    close(fds[1]);
    // Two lines, as head would take them, then the reader is gone.
    std::string got;
    char c;
    while (std::count(got.begin(), got.end(), '\n') < 2 && read(fds[0], &c, 1) == 1)
        got += c;
    close(fds[0]);
    EXPECT_TRUE(Has(got, "DEBUG: project dir: ")) << got;
    ASSERT_TRUE(game.WaitForWindow(10.0)) << "the game ended: a failed write killed it";
    GameProcess::Sleep(0.5);
    game.Tap("space");
    GameProcess::Sleep(0.5);
    EXPECT_EQ(game.Close(kPrompt), 0);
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
