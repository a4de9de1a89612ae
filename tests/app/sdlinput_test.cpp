// The SDL backend against real SDL on the X display, fed with real key and
// pointer events through xdotool (XTEST, as a keyboard and mouse would).
// The window is 640 x 480; the desktop is given as 1920 x 1080.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "input/controller.h"
#include "input/inputdevice.h"
#include "input/keys.h"
#include "input/sdlinput.h"
#include "ticker.h"
#include "windowsystem.h"

using namespace qub;

namespace
{

bool Xdo(std::vector<std::string> args)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>("xdotool"));
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("xdotool", argv.data());
        _exit(127);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Pumps SDL's events until `done` holds, for up to three seconds. The
// backend's draw tick then sees the state that SDL has taken in.
template <typename F>
bool WaitFor(F done)
{
    for (int i = 0; i < 300; ++i)
    {
        SDL_PumpEvents();
        if (done())
            return true;
        SDL_Delay(10);
    }
    return false;
}

bool MouseAt(int x, int y)
{
    int mx, my;
    SDL_GetMouseState(&mx, &my);
    return (SDL_GetAppState() & SDL_APPMOUSEFOCUS) && mx == x && my == y;
}

bool KeyHeld(int sym) { return SDL_GetKeyState(nullptr)[sym] != 0; }

constexpr float kDesktop = 1920.0f;

class SdlInputTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!getenv("DISPLAY") || !WindowSystem::Open(ivec2(640, 480), true, false))
            return;
        WindowSystem::SetCaption("SdlInput test");
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWMInfo(&info) > 0)
        {
            // SDL 1.2 draws into a child of the top-level window, which is
            // the one that takes key events.
            s_window = std::to_string(info.info.x11.window);
            s_toplevel = std::to_string(info.info.x11.wmwindow);
        }
    }

    static void TearDownTestSuite()
    {
        Xdo({"keyup", "a", "comma"});
        WindowSystem::Close();
        s_window.clear();
    }

    void SetUp() override
    {
        if (s_window.empty())
            GTEST_SKIP() << "no X display";
        m_input = new SdlInput(640, 480, 1920, 1080);
        Ticker::RunGameTick();
        m_keyboard = InputDevice::FindDevice("Keyboard");
        m_mouse = InputDevice::FindDevice("Mouse");
        ASSERT_NE(m_keyboard, nullptr);
        ASSERT_NE(m_mouse, nullptr);
        ASSERT_TRUE(MoveTo(320, 240));
        Xdo({"windowfocus", "--sync", s_toplevel});
        Ticker::RunDrawTick();
    }

    void TearDown() override
    {
        if (!m_input)
            return;
        Ticker::Shutdown();
        for (int i = 0; i < 10 && Ticker::EntityCount(); ++i)
            Ticker::RunGameTick();
        Ticker::ResetForTest();
    }

    // Pointer to a window pixel (y from the top), then one draw tick.
    // (xdotool's --sync would wait for a move that does not come when the
    // pointer is there already; SDL's own state is what counts.)
    bool MoveTo(int x, int y)
    {
        if (!Xdo({"mousemove", "--window", s_window, std::to_string(x), std::to_string(y)}))
            return false;
        if (!WaitFor([&] { return MouseAt(x, y); }))
            return false;
        Ticker::RunDrawTick();
        return true;
    }

    int KeysDown()
    {
        int n = 0;
        for (int k = 0; k < m_keyboard->KeyCount(); ++k)
            n += m_keyboard->IsKeyDown(k);
        return n;
    }

    static std::string s_window, s_toplevel;
    SdlInput *m_input = nullptr;
    InputDevice *m_keyboard = nullptr;
    InputDevice *m_mouse = nullptr;
};

std::string SdlInputTest::s_window, SdlInputTest::s_toplevel;

} // namespace

TEST_F(SdlInputTest, KeyPressReachesNamedKeyAndController)
{
    Controller *c = new Controller("Menu");
    c->GetKey(0).Bind("Keyboard", "A");
    int a = m_keyboard->FindKey("A");
    ASSERT_EQ(a, 46);

    ASSERT_TRUE(Xdo({"keydown", "a"}));
    ASSERT_TRUE(WaitFor([] { return KeyHeld(SDLK_a); }));
    Ticker::RunDrawTick();
    EXPECT_TRUE(m_keyboard->IsKeyDown(a));
    EXPECT_EQ(KeysDown(), 1);
    Ticker::RunGameTick();
    EXPECT_TRUE(c->GetKey(0).WasPressed());

    ASSERT_TRUE(Xdo({"keyup", "a"}));
    ASSERT_TRUE(WaitFor([] { return !KeyHeld(SDLK_a); }));
    Ticker::RunDrawTick();
    EXPECT_FALSE(m_keyboard->IsKeyDown(a));
    Ticker::RunGameTick();
    EXPECT_FALSE(c->GetKey(0).IsPressed());
}

// The latched frame order reads input just before the game tick; the draw
// tick that follows does not read it again (which would halve the mouse's
// frame deltas and let a key change between the tick and the frame).
TEST_F(SdlInputTest, TheLatchReadsInputOnceForItsFrame)
{
    int a = m_keyboard->FindKey("A");
    ASSERT_TRUE(Xdo({"keydown", "a"}));
    ASSERT_TRUE(WaitFor([] { return KeyHeld(SDLK_a); }));
    Ticker::LatchFn latch = Ticker::SetLatchHook(nullptr);
    ASSERT_NE(latch, nullptr) << "the backend installs its latch";
    Ticker::SetLatchHook(latch);
    latch();
    EXPECT_TRUE(m_keyboard->IsKeyDown(a));

    ASSERT_TRUE(Xdo({"keyup", "a"}));
    ASSERT_TRUE(WaitFor([] { return !KeyHeld(SDLK_a); }));
    Ticker::RunDrawTick();
    EXPECT_TRUE(m_keyboard->IsKeyDown(a)) << "read at the latch, not again";
    Ticker::RunDrawTick();
    EXPECT_FALSE(m_keyboard->IsKeyDown(a)) << "a frame without a latch reads in its draw tick";
}

TEST_F(SdlInputTest, CommaIsCommaNotRightParen)
{
    ASSERT_TRUE(Xdo({"keydown", "comma"}));
    ASSERT_TRUE(WaitFor([] { return KeyHeld(SDLK_COMMA); }));
    Ticker::RunDrawTick();
    EXPECT_TRUE(m_keyboard->IsKeyDown(19));
    EXPECT_FALSE(m_keyboard->IsKeyDown(16)); // "RightParen", SDL symbol 41
    EXPECT_EQ(KeysDown(), 1);
    EXPECT_FALSE(m_keyboard->IsKeyDown(m_keyboard->FindKey("Last")));

    ASSERT_TRUE(Xdo({"keyup", "comma"}));
    ASSERT_TRUE(WaitFor([] { return !KeyHeld(SDLK_COMMA); }));
    Ticker::RunDrawTick();
    EXPECT_EQ(KeysDown(), 0);
}

TEST_F(SdlInputTest, CursorUpsideDownInPixelsAndFractions)
{
    struct Row
    {
        int x, y;    // window pixel from the top left
        int px, py;  // cursor pixel, y upwards
    };
    Row const rows[] = {{0, 0, 0, 479}, {639, 479, 639, 0}, {320, 120, 320, 359}};
    for (Row const &r : rows)
    {
        ASSERT_TRUE(MoveTo(r.x, r.y));
        InputDevice::Cursor const &c = m_mouse->GetCursor(0);
        EXPECT_EQ(c.m_pixel, ivec2(r.px, r.py)) << r.x << "," << r.y;
        EXPECT_FLOAT_EQ(c.m_position.x, r.px / 640.0f);
        EXPECT_FLOAT_EQ(c.m_position.y, r.py / 480.0f);
        EXPECT_TRUE(m_mouse->IsKeyDown(Keys::MOUSE_INSCREEN));
    }
    ASSERT_TRUE(MoveTo(0, 0));
    EXPECT_NEAR(m_mouse->GetCursor(0).m_position.y, 0.998f, 0.0005f);
}

TEST_F(SdlInputTest, AxesAreFrameDeltasScaledByDesktop)
{
    ASSERT_TRUE(MoveTo(100, 100));
    ASSERT_TRUE(MoveTo(119, 100)); // 19 pixels right in one frame
    EXPECT_FLOAT_EQ(m_mouse->GetAxisValue(Keys::MOUSE_X), 19 * 100 / kDesktop);
    EXPECT_NEAR(m_mouse->GetAxisValue(Keys::MOUSE_X), 0.99f, 0.005f);
    EXPECT_EQ(m_mouse->GetAxisValue(Keys::MOUSE_Y), 0.0f);

    ASSERT_TRUE(MoveTo(119, 130)); // down the screen: positive Y
    EXPECT_EQ(m_mouse->GetAxisValue(Keys::MOUSE_X), 0.0f);
    EXPECT_FLOAT_EQ(m_mouse->GetAxisValue(Keys::MOUSE_Y), 30 * 100 / kDesktop);

    Ticker::RunDrawTick(); // no motion: no delta
    EXPECT_EQ(m_mouse->GetAxisValue(Keys::MOUSE_Y), 0.0f);
}

TEST_F(SdlInputTest, ButtonsSetKeysWheelAndSideButtonsIgnored)
{
    auto held = [](int b) { return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON(b)) != 0; };

    ASSERT_TRUE(Xdo({"mousedown", "1"}));
    ASSERT_TRUE(WaitFor([&] { return held(1); }));
    Ticker::RunDrawTick();
    EXPECT_TRUE(m_mouse->IsKeyDown(Keys::MOUSE_LEFT));
    EXPECT_FALSE(m_mouse->IsKeyDown(Keys::MOUSE_MIDDLE));
    EXPECT_FALSE(m_mouse->IsKeyDown(Keys::MOUSE_RIGHT));

    // Wheel and side buttons, then a middle press that shows when they all
    // have arrived (X keeps the order).
    ASSERT_TRUE(Xdo({"click", "4", "click", "5", "click", "8", "click", "9", "mousedown", "2"}));
    ASSERT_TRUE(WaitFor([&] { return held(2); }));
    Ticker::RunDrawTick();
    EXPECT_TRUE(m_mouse->IsKeyDown(Keys::MOUSE_LEFT));
    EXPECT_TRUE(m_mouse->IsKeyDown(Keys::MOUSE_MIDDLE));
    EXPECT_FALSE(m_mouse->IsKeyDown(Keys::MOUSE_RIGHT));
    EXPECT_TRUE(m_mouse->IsKeyDown(Keys::MOUSE_INSCREEN));

    ASSERT_TRUE(Xdo({"click", "4", "mouseup", "1", "mouseup", "2", "mousedown", "3"}));
    ASSERT_TRUE(WaitFor([&] { return held(3); }));
    Ticker::RunDrawTick();
    EXPECT_FALSE(m_mouse->IsKeyDown(Keys::MOUSE_LEFT));
    EXPECT_FALSE(m_mouse->IsKeyDown(Keys::MOUSE_MIDDLE));
    EXPECT_TRUE(m_mouse->IsKeyDown(Keys::MOUSE_RIGHT));

    ASSERT_TRUE(Xdo({"mouseup", "3"}));
    ASSERT_TRUE(WaitFor([&] { return !held(3); }));
    Ticker::RunDrawTick();
    EXPECT_FALSE(m_mouse->IsKeyDown(Keys::MOUSE_RIGHT));
}

TEST_F(SdlInputTest, LeavingKeepsCursorAndAxesThenComingBackMeasuresFromOutside)
{
    ASSERT_TRUE(MoveTo(200, 200));
    ASSERT_TRUE(MoveTo(210, 190));
    InputDevice::Cursor last = m_mouse->GetCursor(0);
    float x = m_mouse->GetAxisValue(Keys::MOUSE_X), y = m_mouse->GetAxisValue(Keys::MOUSE_Y);
    EXPECT_FLOAT_EQ(x, 10 * 100 / kDesktop);
    EXPECT_FLOAT_EQ(y, -10 * 100 / kDesktop);

    // Off the window (the screen is larger than it).
    ASSERT_TRUE(Xdo({"mousemove", "1000", "700"}));
    ASSERT_TRUE(WaitFor([] { return !(SDL_GetAppState() & SDL_APPMOUSEFOCUS); }));
    Ticker::RunDrawTick();
    Ticker::RunDrawTick();
    EXPECT_FALSE(m_mouse->IsKeyDown(Keys::MOUSE_INSCREEN));
    EXPECT_EQ(m_mouse->GetCursor(0).m_pixel, last.m_pixel);
    EXPECT_EQ(m_mouse->GetCursor(0).m_position, last.m_position);
    EXPECT_EQ(m_mouse->GetAxisValue(Keys::MOUSE_X), x);
    EXPECT_EQ(m_mouse->GetAxisValue(Keys::MOUSE_Y), y);

    // Back in: the first deltas are taken from (-1, -1).
    ASSERT_TRUE(MoveTo(10, 10));
    EXPECT_TRUE(m_mouse->IsKeyDown(Keys::MOUSE_INSCREEN));
    EXPECT_EQ(m_mouse->GetCursor(0).m_pixel, ivec2(10, 469));
    EXPECT_FLOAT_EQ(m_mouse->GetAxisValue(Keys::MOUSE_X), 11 * 100 / kDesktop);
    EXPECT_FLOAT_EQ(m_mouse->GetAxisValue(Keys::MOUSE_Y), 470 * -100 / kDesktop);
}

TEST_F(SdlInputTest, QuitEventShutsTheTickerDown)
{
    EXPECT_TRUE(m_input->IsAutoreleased());
    SDL_Event quit;
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    Ticker::RunDrawTick();
    EXPECT_FALSE(m_input->IsAutoreleased());
    // The backend goes on until the ticker destroys it.
    Ticker::RunDrawTick();
    for (int i = 0; i < 10 && Ticker::EntityCount(); ++i)
        Ticker::RunGameTick();
    EXPECT_EQ(Ticker::EntityCount(), 0);
}

namespace
{
int g_damaged = 0;
void CountDamage() { ++g_damaged; }
} // namespace

TEST_F(SdlInputTest, ExposureAndActivationSayTheWindowMustBeDrawnAgain)
{
    TearDown();
    SdlInput::Hooks hooks;
    hooks.m_damaged = CountDamage;
    m_input = new SdlInput(640, 480, 1920, 1080, hooks);
    Ticker::RunGameTick();
    Ticker::RunDrawTick();
    g_damaged = 0;
    struct Case
    {
        char const *what;
        SDL_Event event;
        int damaged;
    };
    SDL_Event expose{}, gained{}, lost{}, quitlike{};
    expose.type = SDL_VIDEOEXPOSE;
    gained.type = SDL_ACTIVEEVENT;
    gained.active.gain = 1;
    gained.active.state = SDL_APPACTIVE;
    lost = gained;
    lost.active.gain = 0;
    quitlike.type = SDL_USEREVENT;
    for (Case c : {Case{"exposed", expose, 1}, Case{"restored", gained, 1}, Case{"iconified", lost, 0},
                   Case{"another event", quitlike, 0}})
    {
        g_damaged = 0;
        ASSERT_EQ(SDL_PushEvent(&c.event), 0) << c.what;
        Ticker::RunDrawTick();
        EXPECT_EQ(g_damaged, c.damaged) << c.what;
    }
}

TEST_F(SdlInputTest, KeyboardAndMouseOutliveTheBackend)
{
    TearDown();
    m_input = nullptr;
    // The keyboard is read below: one that died with the backend would be
    // read after it was freed.
    ASSERT_EQ(InputDevice::FindDevice("Keyboard"), m_keyboard);
    ASSERT_EQ(InputDevice::FindDevice("Mouse"), m_mouse);
    // A later backend takes them over instead of registering a second pair.
    int before = InputDevice::DeviceCount();
    m_input = new SdlInput(640, 480, 1920, 1080);
    EXPECT_EQ(InputDevice::DeviceCount(), before);
    Ticker::RunGameTick();
    ASSERT_TRUE(Xdo({"keydown", "comma"}));
    ASSERT_TRUE(WaitFor([] { return KeyHeld(SDLK_COMMA); }));
    Ticker::RunDrawTick();
    EXPECT_TRUE(m_keyboard->IsKeyDown(19));
    ASSERT_TRUE(Xdo({"keyup", "comma"}));
    ASSERT_TRUE(WaitFor([] { return !KeyHeld(SDLK_COMMA); }));
}
