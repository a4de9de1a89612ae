// The real main loop on the real window: the Application shell, the game
// thread and the two queues, with entities made and dropped from both
// threads for a few seconds, then a quit as the close button asks for it
// (SDL_QUIT). Also run under
// ThreadSanitizer, where it must be clean.
#include <gtest/gtest.h>

#include <SDL.h>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "application.h"
#include "gpu/gl.h"
#include "gpu/lazyframe.h"
#include "logcapture.h"
#include "mainloop.h"
#include "ticker.h"
#include "windowsystem.h"

using namespace qub;
using qub::test::LogCapture;

namespace
{

std::atomic<int> g_made{0}, g_alive{0}, g_wrongthread{0};
std::atomic<int> g_quitframe{-1};

// A plain entity that checks which thread runs what, and passes a value
// from its game ticks to its draw ticks.
class Child : public Entity
{
public:
    Child(int gamegroup, int drawgroup, Entity *hold = nullptr) : m_held(hold)
    {
        m_gamegroup = gamegroup;
        m_drawgroup = drawgroup;
        if (hold)
            Ticker::Ref(hold);
        ++g_made;
        ++g_alive;
    }
    ~Child() override
    {
        if (!Ticker::IsGameThread())
            ++g_wrongthread;
        if (m_held)
            Ticker::Unref(m_held);
        --g_alive;
    }
    void TickGame(float seconds) override
    {
        Entity::TickGame(seconds);
        if (!Ticker::IsGameThread())
            ++g_wrongthread;
        m_time += seconds;
    }
    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        if (Ticker::IsGameThread())
            ++g_wrongthread;
        m_shown = m_time;
    }

private:
    Entity *m_held;
    float m_time = 0.0f, m_shown = 0.0f;
};

// Entities made on the main thread in draw ticks and handed to the game
// thread to drop.
std::vector<Entity *> g_handover;

// Game thread: every game tick makes an autoreleased child now and then,
// one it drops at once, and two it holds for about 30 ticks, one of them
// holding a third; it also drops what the draw side handed over.
class Spawner : public Entity
{
public:
    ~Spawner() override
    {
        for (Entity *e : m_held)
            Ticker::Unref(e);
        for (Entity *e : g_handover)
            Ticker::Unref(e);
        g_handover.clear();
    }
    void TickGame(float seconds) override
    {
        Entity::TickGame(seconds);
        int n = m_ticks++;
        if (n % 10 == 0)
            new Child(n % 5, 5 + n % 9);

        Child *kept = new Child(1, 8);
        Ticker::Ref(kept);
        m_held.push_back(kept);

        Child *brief = new Child(0, 13);
        Ticker::Ref(brief);
        Ticker::Unref(brief);

        Child *inner = new Child(2, 6);
        Child *outer = new Child(3, 12, inner);
        Ticker::Ref(outer);
        m_held.push_back(outer);

        while (m_held.size() > 60) // about 30 ticks' worth
        {
            Ticker::Unref(m_held.front());
            m_held.erase(m_held.begin());
        }

        for (Entity *e : g_handover)
            Ticker::Unref(e);
        g_handover.clear();
    }

private:
    int m_ticks = 0;
    std::vector<Entity *> m_held;
};

// Main thread: makes children in its draw ticks, drops half of them in a
// later draw tick and hands the other half to the game thread.
class Drawer : public Entity
{
public:
    ~Drawer() override
    {
        for (Entity *e : m_held)
            Ticker::Unref(e);
    }
    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        for (Entity *e : m_held)
            Ticker::Unref(e);
        m_held.clear();
        for (int i = 0; i < 3; ++i)
        {
            Child *c = new Child(i, 8 + i);
            Ticker::Ref(c);
            m_held.push_back(c);
        }
        Child *c = new Child(4, 10);
        Ticker::Ref(c);
        g_handover.push_back(c);
    }

private:
    std::vector<Entity *> m_held;
};

// What the SDL input backend does with the window's quit event.
class QuitWatcher : public Entity
{
public:
    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            if (ev.type == SDL_QUIT)
            {
                g_quitframe = Ticker::Frame();
                Ticker::Shutdown();
            }
    }
};

TEST(MainLoopTest, RunsBothThreadsAndQuitsCleanlyOnSdlQuit)
{
    LogCapture log(true);
    constexpr int kQuitAt = 150;
    int frames = 0;
    double seconds = 0.0;
    {
        Application app("Brevandor", ivec2(640, 480), 60.0f);

        EXPECT_EQ(WindowSystem::ViewportSize(), ivec2(640, 480));
        // What SDL was asked for.
        SDL_Surface *screen = SDL_GetVideoSurface();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->w, 640);
        EXPECT_EQ(screen->h, 480);
        EXPECT_TRUE(screen->flags & SDL_OPENGL);
        int doublebuffer = 0, depth = 0;
        SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doublebuffer);
        SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
        EXPECT_EQ(doublebuffer, 1);
        EXPECT_GE(depth, 16);
        char *title = nullptr, *icon = nullptr;
        SDL_WM_GetCaption(&title, &icon);
        EXPECT_STREQ(title, "Brevandor");
        EXPECT_EQ(icon, nullptr);

        new QuitWatcher();
        new Spawner();
        new Drawer();
        // Held twice by something that never lets go (as the scene holds
        // its default camera): the poke pass 20 ticks after quitting gets it.
        Child *stuck = new Child(1, 8);
        Ticker::Ref(stuck);
        Ticker::Ref(stuck);

        auto start = std::chrono::steady_clock::now();
        while (!Ticker::Finished())
        {
            Ticker::TickFrame();
            WindowSystem::Present();
            if (++frames == kQuitAt)
                WindowSystem::RequestQuit();
            if (frames > kQuitAt + 300)
                break; // stuck: cleaned up below
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    int const finalframe = Ticker::Frame();
    bool const finished = Ticker::Finished();
    if (!finished)
    {
        // Leave nothing for the static teardown to trip over.
        Ticker::StopGameThread();
        Ticker::Shutdown();
        for (int i = 0; i < 1000 && !Ticker::Finished(); ++i)
            Ticker::RunGameTick();
    }
    Ticker::ResetForTest();
    ASSERT_TRUE(finished) << "still " << g_alive.load() << " entities";

    EXPECT_GE(g_quitframe.load(), 0);
    EXPECT_EQ(g_alive.load(), 0);
    EXPECT_EQ(g_wrongthread.load(), 0);
    EXPECT_GT(g_made.load(), 1000);
    // Paced to 60 frames per second (a lower bound only: a slow machine is
    // slower, never faster).
    EXPECT_GE(seconds, (kQuitAt - 1) / 60.0 * 0.8);

    // Only the stuck child needed poking: everything else died within the
    // first 20 ticks after quitting. The pass schedules it and the next
    // tick deletes it; the game tick queued by the last frame may have run.
    int const quitframes = finalframe - g_quitframe.load();
    EXPECT_GE(quitframes, 21);
    EXPECT_LE(quitframes, 22);
    std::vector<std::string> errors;
    for (auto const &line : log.Lines())
        if (line.rfind("ERROR: ", 0) == 0)
            errors.push_back(line);
    // The Application runs "lua/init.lua", which no data directory holds.
    EXPECT_EQ(errors, (std::vector<std::string>{"ERROR: could not find Lua file lua/init.lua\n",
                                                "ERROR: poking <entity>\n", "ERROR: poking <entity>\n",
                                                "ERROR: 1 entities stuck after 20 frames, poked 2\n"}));
}

// The program's own loop: frames until the ticker holds no entity, then it
// returns, with the shell's entities (input backends, the scene's camera)
// gone as well.
TEST(MainLoopTest, RunTurnsFramesUntilTheTickerIsEmpty)
{
    LogCapture log(true);
    static int draws = 0;
    class QuitAfterFiveFrames : public Entity
    {
    public:
        void TickDraw(float seconds) override
        {
            Entity::TickDraw(seconds);
            if (++draws == 5)
                Ticker::Shutdown();
        }
    };
    {
        Application app("Brevandor", ivec2(640, 480), 60.0f);
        new QuitAfterFiveFrames();
        MainLoop::Run();
        EXPECT_TRUE(Ticker::Finished());
    }
    Ticker::ResetForTest();
    EXPECT_EQ(draws, 5);
}

// A still picture: after the first frames only the safety net's frames are
// drawn; with QUB_DRAW_EVERY_FRAME=1 every one. Drawn frames are counted by
// their clears, which the lazy frame plays only for a frame it draws.
TEST(MainLoopTest, AStillPictureIsDrawnSeldomUnlessEveryFrameIsAsked)
{
    static int passes = 0;
    static int const kFrames = 3 * LazyFrame::kMaxSkipped;
    class QuitAfterFrames : public Entity
    {
    public:
        void TickDraw(float seconds) override
        {
            Entity::TickDraw(seconds);
            if (++passes == kFrames)
                Ticker::Shutdown();
        }
    };
    auto run = [](char const *every) {
        if (every)
            setenv("QUB_DRAW_EVERY_FRAME", every, 1);
        else
            unsetenv("QUB_DRAW_EVERY_FRAME");
        passes = 0;
        int clears;
        {
            LogCapture log(true);
            Application app("Brevandor", ivec2(640, 480), 60.0f);
            new QuitAfterFrames();
            Gl::ResetCounts();
            MainLoop::Run();
            clears = Gl::Count(Gl::Clear);
        }
        Ticker::ResetForTest();
        unsetenv("QUB_DRAW_EVERY_FRAME");
        EXPECT_EQ(passes, kFrames);
        return clears;
    };
    // The frames while quitting are drawn (or not) as well.
    int lazy = run(nullptr), every = run("1");
    EXPECT_GE(every, kFrames);
    EXPECT_GE(lazy, 1);
    // The first frames, one for each window event that may come (exposure,
    // focus), and one in kMaxSkipped.
    EXPECT_LE(lazy, every / 4) << "drawn " << lazy << " of " << every;
    EXPECT_LE(run("0"), every / 4) << "0 is not a yes";
}

} // namespace
