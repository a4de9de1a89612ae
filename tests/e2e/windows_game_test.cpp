// The Windows build of the game, run under Wine and read back from its
// window as the Linux game is, with its log read as a debugger reads it
// (qub_debugview): the title in the real font and the window's icon, a
// round started and flown with the keys (the real sprite sheet), with every
// XInput DLL that a Windows may lack hidden in turn, the close button and
// Alt+F4, status 0; and the game in a folder with a non-ASCII name.
// Runs when QUB_WINDOWS_GAME names the exe and QUB_WINDOWS_DEBUGVIEW the
// viewer (make test-windows sets both).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "gameprocess.h"
#include "screen.h"

using namespace qub::test;
using qub::tools::Shot;
namespace fs = std::filesystem;

namespace
{

// Wine draws the frame and caption of a window that no window manager
// decorates inside the X window itself: the game's 640 x 480 is the client
// area, framed evenly at the sides and the bottom.
Shot ClientArea(Shot const &window)
{
    Shot client;
    int border = (window.width - 640) / 2, top = window.height - 480 - border;
    if (border < 0 || top < 0)
        return client;
    client.width = 640;
    client.height = 480;
    client.rgba.resize((size_t)640 * 480 * 4);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640 * 4; ++x)
            client.rgba[(size_t)y * 640 * 4 + x] = window.rgba[((size_t)(y + top) * window.width + border) * 4 + x];
    return client;
}

std::string Env(char const *name)
{
    char const *value = getenv(name);
    return value ? value : "";
}

// A Unix path as Windows programs under Wine see it (drive Z: is /).
std::string WinePath(std::string const &path)
{
    std::string out = "Z:" + path;
    for (char &c : out)
        c = c == '/' ? '\\' : c;
    return out;
}

// The exe under the debugger viewer, with Wine's own DLL settings and
// `hidden` ("xinput1_4=d;...") on top.
class WindowsGame
{
public:
    explicit WindowsGame(std::string const &exe, std::string const &hidden = "", Launch launch = {})
    {
        launch.args.insert(launch.args.begin(), {Env("QUB_WINDOWS_DEBUGVIEW"), WinePath(exe)});
        // The command line reaches Windows through the locale's character set.
        launch.env.push_back("LC_ALL=C.UTF-8");
        launch.env.push_back("WINEDLLOVERRIDES=mscoree=;mshtml=" + (hidden.empty() ? "" : ";" + hidden));
        m_game = std::make_unique<GameProcess>(QUB_SOURCE_DIR "scripts/with-wine", launch);
    }
    GameProcess &operator*() { return *m_game; }
    GameProcess *operator->() { return m_game.get(); }

private:
    std::unique_ptr<GameProcess> m_game;
};

bool Ready(std::string &exe)
{
    exe = Env("QUB_WINDOWS_GAME");
    return !exe.empty() && !Env("QUB_WINDOWS_DEBUGVIEW").empty();
}

#define QUB_NEEDS_GAME(exe)                                                             \
    std::string exe;                                                                    \
    if (!Ready(exe))                                                                    \
    GTEST_SKIP() << "QUB_WINDOWS_GAME and QUB_WINDOWS_DEBUGVIEW are not both set"

// Started, on the title in the game's font; the window as captured.
::testing::AssertionResult OnTitle(GameProcess &game, char const *name, Shot &window)
{
    // Wine's first window of a run takes a while.
    if (!game.WaitForWindow(120.0))
        return ::testing::AssertionFailure() << "no window: " << game.Stderr();
    GameProcess::Sleep(1.5);
    if (!game.CaptureTo(std::string(QUB_BINARY_DIR) + name, &window))
        return ::testing::AssertionFailure() << "no capture";
    Shot title = ClientArea(window);
    if (title.width != 640)
        return ::testing::AssertionFailure() << "a window of " << window.width << " x " << window.height;
    if (CountIf(title, TextLine(30.0f, 9), White) <= 100)
        return ::testing::AssertionFailure() << "no BREVANDOR in the game's font";
    return ::testing::AssertionSuccess();
}

// Fire starts a round; the arrow key flies the ship left.
void PlaysWithTheKeys(GameProcess &game, char const *name)
{
    game.Tap("space", 0.2);
    GameProcess::Sleep(1.0);
    Shot window;
    ASSERT_TRUE(game.CaptureTo(std::string(QUB_BINARY_DIR) + name, &window));
    Shot play = ClientArea(window);
    EXPECT_EQ(CountIf(play, TextLine(30.0f, 9), White), 0) << "title lines cleared";
    EXPECT_GT(CountIf(play, kField, Star), 200) << "the starfield";
    double x0 = ShipX(play);
    EXPECT_NEAR(x0, Px(0.0f), 12.0) << "the ship from the sprite sheet, bottom centre";
    game.Tap("Left", 0.4);
    GameProcess::Sleep(0.3);
    ASSERT_TRUE(game.Capture(window));
    EXPECT_LT(ShipX(ClientArea(window)), x0 - 60.0) << "the ship flew left";
}

// The log of a run that ended well: the data found, nothing broken.
void CleanLog(std::string const &log)
{
    EXPECT_EQ(log.find("could not load"), std::string::npos) << log;
    EXPECT_EQ(log.find("assertion at"), std::string::npos) << log;
    EXPECT_NE(log.find("frames required to quit\n"), std::string::npos) << log;
}

} // namespace

TEST(WindowsGameTest, TitleIconStartAndClose)
{
    QUB_NEEDS_GAME(exe);
    WindowsGame game(exe);
    Shot window;
    ASSERT_TRUE(OnTitle(*game, "windows-title.png", window));
    Shot title = ClientArea(window);
    EXPECT_GT(CountIf(title, TextLine(-70.0f, 35), White), 300) << "the one-shot hint";

    PlaysWithTheKeys(*game, "windows-play.png");
    Shot play;
    ASSERT_TRUE(game->Capture(play));
    // The caption's icon, at its left end, is the ship: most of its pixels
    // have the colours of the ship in the field.
    std::set<uint32_t> ship;
    Shot field = ClientArea(play);
    for (int y = kShipRows.y0; y < kShipRows.y1; ++y)
        for (int x = 0; x < 640; ++x)
            if (Bright(field.At(x, y)))
                ship.insert(field.At(x, y));
    int border = (play.width - 640) / 2, caption = play.height - 480 - border;
    int same = CountIf(play, Box{border, border, border + caption, caption}, [&](uint32_t c) { return ship.count(c) > 0; });
    EXPECT_GT(same, 40) << "the window's icon is not the ship";

    EXPECT_EQ(game->Close(60.0), 0) << game->Stderr();
    CleanLog(game->Stderr());
}

// A stock Windows 10 or 11 has xinput1_4.dll and xinput9_1_0.dll but not
// xinput1_3.dll: with each hidden in turn, and with all hidden, the game
// starts, plays with the keys and quits with 0; the log names the library
// taken, or says once that there is none.
TEST(WindowsGameTest, StartsWhateverXInputDllIsMissing)
{
    QUB_NEEDS_GAME(exe);
    struct Case
    {
        char const *hidden;
        char const *line;
    };
    Case const cases[] = {
        {"xinput1_4=d", "DEBUG: pads through xinput1_3.dll\n"},
        {"xinput1_3=d", "DEBUG: pads through xinput1_4.dll\n"},
        {"xinput9_1_0=d", "DEBUG: pads through xinput1_4.dll\n"},
        {"xinput1_4=d;xinput1_3=d", "DEBUG: pads through xinput9_1_0.dll\n"},
        {"xinput1_4=d;xinput1_3=d;xinput9_1_0=d",
         "WARN: no XInput library (xinput1_4.dll, xinput1_3.dll, xinput9_1_0.dll): pads are not read, the keys play\n"},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.hidden);
        WindowsGame game(exe, c.hidden);
        Shot window;
        ASSERT_TRUE(OnTitle(*game, "windows-title-dlls.png", window));
        PlaysWithTheKeys(*game, "windows-play-dlls.png");
        EXPECT_EQ(game->Close(60.0), 0) << game->Stderr();
        std::string log = game->Stderr();
        CleanLog(log);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find("pads through"), log.rfind("pads through")) << "one library, once";
        EXPECT_EQ(log.find("no XInput library"), log.rfind("no XInput library")) << "one Warn line at most";
    }
}

TEST(WindowsGameTest, AltF4Closes)
{
    QUB_NEEDS_GAME(exe);
    WindowsGame game(exe);
    Shot window;
    ASSERT_TRUE(OnTitle(*game, "windows-title-altf4.png", window));
    game->Tap("alt+F4");
    EXPECT_EQ(game->Wait(30.0), 0) << game->Stderr();
    CleanLog(game->Stderr());
}

// Unzipped into "Spiele/Jöhn 日本" and started from elsewhere: the data is
// found beside the exe, the log shows the folder's real name, and SDL's
// stdout.txt and stderr.txt are made there (and removed at the end, being
// empty: the log goes to the debugger).
TEST(WindowsGameTest, RunsFromAFolderWithANonAsciiName)
{
    QUB_NEEDS_GAME(exe);
    fs::path const from = fs::path(exe).parent_path();
    fs::path const root = fs::path(QUB_BINARY_DIR) / "windows-non-ascii";
    fs::path const dir = root / "Spiele" / "J\xc3\xb6hn \xe6\x97\xa5\xe6\x9c\xac";
    fs::remove_all(root);
    fs::create_directories(dir);
    fs::copy(from, dir, fs::copy_options::recursive);

    Launch launch;
    launch.cwd = "/tmp";
    launch.env = {"SDL_STDIO_REDIRECT=1"};
    WindowsGame game((dir / "brevandor.exe").string(), "", launch);
    Shot window;
    ASSERT_TRUE(OnTitle(*game, "windows-title-non-ascii.png", window));
    EXPECT_TRUE(fs::exists(dir / "stdout.txt")) << "SDL could not make stdout.txt in " << dir;
    EXPECT_TRUE(fs::exists(dir / "stderr.txt"));
    EXPECT_EQ(game->Close(60.0), 0) << game->Stderr();

    std::string log = game->Stderr();
    CleanLog(log);
    // Z:\...\Spiele\Jöhn 日本\, in curly quotes.
    std::string const line = "DEBUG: data dir 2/2: \xe2\x80\x9c" + WinePath(dir.string() + "/") + "\xe2\x80\x9d\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "stdout.txt")) << "left behind, though empty";
    fs::remove_all(root);
}
