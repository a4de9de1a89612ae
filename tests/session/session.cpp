// brevandor-session: the real game (window, both threads, the real main
// loop) driven by scripted key presses, for sanitizer runs, the soak and the
// performance figures. Not shipped; the game itself has no such switches.
//
//   --frames N      quit through the window's close button after N frames
//   --fixed         game time advances exactly 1/60 s a frame and pacing is
//                   off (as fast as the machine draws)
//   --invincible    the player never dies, so waves keep coming
//   --report S      every S seconds of game time, one line of figures
//   --idle          no scripted keys
//   --stats-from S  the closing figures cover the frames after S seconds
//                   of game time only (--fixed)
//   --scene MODE    "depth" or "flat": the scene's layering (the game's
//                   own choice by default)
//   --dump DIR      every 30th frame as DIR/frame-NNNNN.png (with --fixed,
//                   two runs' frames compare pixel for pixel)
//   --latency N     input latency: starts a game, then N times holds an
//                   arrow key (a real X key event, XTest) and times from the
//                   event to the end of the swap of the first frame whose
//                   ship has moved that way; no scripted keys
//   --pipelined     the ticker's pipelined frame order (the game tick runs
//                   while the frame is shown) instead of the main loop's
//                   latched one, to compare pacing and latency with
//
// A bad option or number is a usage line and status 2. A frame that cannot
// be written ends the run: its reason is logged and the status is 1.
//
// Figures go to standard error, one line each: times, and what a frame
// asks of GL (the GL door's frame record, gpu/gl.h).
#include <GL/glew.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "application.h"
#include "brevandor.h"
#include "entity.h"
#include "fakekeys.h"
#include "fakeclock.h"
#include "game.h"
#include "gametestaccess.h"
#include "hud.h"
#include "glcontext.h"
#include "gpu/framecapture.h"
#include "gpu/gl.h"
#include "image/pngwriter.h"
#include "input/inputdevice.h"
#include "log.h"
#include "platform.h"
#include "system.h"
#include "ticker.h"
#include "windowsystem.h"
#include "xcapture.h"

using namespace qub;
using Clock = std::chrono::steady_clock;

namespace
{

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The GL figures of frames, one line: means a frame, and the busiest frame's
// number of calls.
void LogGl(char const *prefix, std::vector<Gl::FrameStats> const &frames, size_t from = 0)
{
    if (frames.size() <= from)
        return;
    double n = (double)(frames.size() - from);
    double calls = 0, draws = 0, bufs_made = 0, bufs_gone = 0, texs_made = 0, texs_gone = 0, shaders = 0,
           programs = 0, states = 0;
    int max_calls = 0;
    for (size_t i = from; i < frames.size(); ++i)
    {
        Gl::FrameStats const &f = frames[i];
        calls += f.m_calls;
        draws += f.m_draws;
        bufs_made += f.m_buffers_created;
        bufs_gone += f.m_buffers_deleted;
        texs_made += f.m_textures_created;
        texs_gone += f.m_textures_deleted;
        shaders += f.m_shaders_created;
        programs += f.m_programs_created;
        states += f.m_state_changes;
        max_calls = std::max(max_calls, f.m_calls);
    }
    Log::Debug("session: %sgl a frame: calls %.1f (max %d), draws %.1f, buffers created %.2f deleted %.2f, "
               "textures created %.2f deleted %.2f, shaders %.2f, programs %.2f, state changes %.1f\n",
               prefix, calls / n, max_calls, draws / n, bufs_made / n, bufs_gone / n, texs_made / n, texs_gone / n,
               shaders / n, programs / n, states / n);
}

long RssKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return atol(line.c_str() + 6);
    return 0;
}

struct Options
{
    int frames = 3000;
    bool fixed = false;
    bool invincible = false;
    bool idle = false;
    double report = 0;
    double stats_from = 0;
    SceneMode scene = Brevandor::kSceneMode;
    std::string dump;
    int latency = 0;
    bool pipelined = false;
};

// What the finish and present hooks saw of the frame they showed. They run
// inside TickFrame on the main thread, after the draw tick.
struct Shown
{
    int frame = 0;
    int finished_frame = -1;
    Gl::FrameStats gl;
    Clock::time_point drawn, finished, swapped;
    // With --latency: whether a game runs, and its ship's x as drawn.
    bool ship = false;
    double shipx = 0;
};

Options g_options;
Shown g_shown;
// Frames of --dump that could not be written.
int g_unwritten = 0;

// All of `text` a number from `least` to `most`.
bool ParseNumber(char const *text, double least, double most, double *out)
{
    char *end = nullptr;
    errno = 0;
    double v = strtod(text, &end);
    if (!*text || *end || errno || !(v >= least && v <= most))
        return false;
    *out = v;
    return true;
}

bool ParseCount(char const *text, int least, int *out)
{
    char *end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (!*text || *end || errno || v < least || v > INT_MAX)
        return false;
    *out = (int)v;
    return true;
}

// The main loop's finish hook, timed; a frame that is not paced (the first,
// --fixed, the pipelined order) has it called by Present.
void Finish()
{
    Shown &s = g_shown;
    s.finished_frame = s.frame;
    // The draw pass just run (it started the record).
    s.gl = Gl::Frame();
    if (!g_options.dump.empty() && s.frame % 30 == 0)
    {
        char name[32];
        snprintf(name, sizeof(name), "/frame-%05d.png", s.frame);
        FrameCapture frame = FrameCapture::Read(ivec2(640, 480));
        if (!WritePng((g_options.dump + name).c_str(), frame.Data(), frame.GetSize()))
            ++g_unwritten;
    }
    s.drawn = Clock::now();
    glFinish();
    s.finished = Clock::now();
}

void Present()
{
    Shown &s = g_shown;
    if (s.finished_frame != s.frame)
        Finish();
    WindowSystem::Present();
    s.swapped = Clock::now();
}

// Wall-clock marks of the game and draw ticks (the ticker's own profiler
// runs on the stepped clock in --fixed mode, so it can't time them).
struct Marks
{
    Clock::time_point game_start, game_end, draw_start, draw_end;
} g_marks;

class Mark : public Entity
{
public:
    Mark(int gamegroup, int drawgroup, Clock::time_point *game, Clock::time_point *draw)
      : m_game(game), m_draw(draw)
    {
        m_gamegroup = gamegroup;
        m_drawgroup = drawgroup;
    }
    void TickGame(float seconds) override
    {
        Entity::TickGame(seconds);
        if (m_game)
            *m_game = Clock::now();
    }
    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        if (m_draw)
            *m_draw = Clock::now();
        // Game time steps while the game thread waits for this draw tick to
        // end, so each game tick sees exactly one step.
        if (m_clock)
            m_clock->Advance(1.0 / 60.0);
    }

    test::FakeClock *m_clock = nullptr;

private:
    Clock::time_point *m_game, *m_draw;
};

// Presses keys on the "Keyboard" device after the SDL backend has read the
// real keyboard, so the controllers' next game tick sees them: right after
// the backend's latch in the latched order, in draw group 9 (after the
// backend's 8) in the pipelined one. A fire tap every two seconds starts
// games, fires when a shot is in hand and leaves the game-over screen; the
// ship circles.
// --latency: presses the arrow keys through XTest on an X connection of its
// own, from a thread of its own, as a keyboard would, and times each press
// to the end of the swap of the first frame whose ship has moved that way.
class Latency
{
public:
    explicit Latency(int presses) : m_presses(presses)
    {
        if (presses > 0)
            m_thread = std::thread([this] { Run(); });
    }
    ~Latency()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // After each frame is shown, on the main thread; true once every press
    // is timed (or the presser gave up).
    bool Frame(Shown const &shown)
    {
        if (!m_presses)
            return false;
        m_lastx = shown.shipx;
        m_ship = shown.ship;
        int dir = m_dir.load();
        Clock::time_point pressed(Clock::duration(m_pressed.load()));
        // Only a frame drawn after the press can show it.
        if (dir && shown.drawn > pressed && shown.ship && (shown.shipx - m_baseline) * dir > 0.0)
        {
            m_ms.push_back(Ms(shown.swapped - pressed));
            m_dir = 0;
        }
        return m_done;
    }

    void Report() const
    {
        if (!m_presses)
            return;
        std::vector<double> v = m_ms;
        if (v.empty())
        {
            Log::Error("session: latency: no press was seen on screen (%d missed)\n", m_missed);
            return;
        }
        std::sort(v.begin(), v.end());
        Log::Debug("session: latency key to screen ms: median %.1f min %.1f max %.1f over %zu presses "
                   "(%d missed)\n", v[v.size() / 2], v.front(), v.back(), v.size(), m_missed);
    }

private:
    void Run()
    {
        FakeKeys keys;
        if (!keys.Error().empty())
        {
            Log::Error("session: latency: %s\n", keys.Error().c_str());
            m_done = true;
            return;
        }
        auto key = [&](char const *name, bool down) { keys.Key(name, down); };
        auto sleep = [this](int ms) {
            for (int i = 0; i < ms && !m_quit; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        // Start a game from the title.
        sleep(1500);
        key("space", true);
        sleep(150);
        key("space", false);
        for (int t = 0; t < 5000 && !m_ship && !m_quit; ++t)
            sleep(1);
        sleep(500);
        srand(20261221);
        for (int i = 0; i < m_presses && !m_quit; ++i)
        {
            // At a random point of the frame, as a player's press falls.
            sleep(250 + rand() % 250);
            int dir = i % 2 ? 1 : -1;
            m_baseline = m_lastx.load();
            m_pressed = Clock::now().time_since_epoch().count();
            m_dir = dir;
            key(dir < 0 ? "Left" : "Right", true);
            for (int t = 0; t < 1000 && m_dir && !m_quit; ++t)
                sleep(1);
            if (m_dir.exchange(0))
                ++m_missed;
            key(dir < 0 ? "Left" : "Right", false);
        }
        m_done = true;
    }

    int m_presses;
    std::thread m_thread;
    std::atomic<bool> m_quit{false}, m_done{false};
    std::atomic<int> m_dir{0}; // the press being timed: -1 left, 1 right
    std::atomic<double> m_lastx{0}, m_baseline{0};
    std::atomic<bool> m_ship{false};
    std::atomic<Clock::rep> m_pressed{0};
    std::vector<double> m_ms; // main thread only
    int m_missed = 0;         // the presser's
};

// With --latency: the ship's position as this frame draws it, read in the
// last draw group while the game thread waits.
class ShipWatch : public Entity
{
public:
    explicit ShipWatch(Hud *hud) : m_hud(hud) { m_drawgroup = 13; }
    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        Game *game = GameTestAccess::RunningGame(m_hud);
        g_shown.ship = game != nullptr;
        g_shown.shipx = game ? GameTestAccess::Player(game)->m_position.x : 0.0;
    }

private:
    Hud *m_hud;
};

class Script : public Entity
{
public:
    explicit Script(bool latched) : m_latched(latched)
    {
        m_drawgroup = 9;
        if (latched)
        {
            s_script = this;
            s_backend = Ticker::SetLatchHook(Latch);
        }
    }
    ~Script() override
    {
        if (m_latched)
            s_script = nullptr;
    }
    void InitGame() override
    {
        Entity::InitGame();
        m_inserted = true;
    }
    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        if (!m_latched)
            Press();
    }

private:
    // From the game tick after the one that inserts it, as in the
    // pipelined order (its first draw tick follows that tick), so that
    // both orders play the same game.
    static void Latch()
    {
        if (s_backend)
            s_backend();
        if (s_script && s_script->m_inserted)
            s_script->Press();
    }

    void Press()
    {
        InputDevice *kb = InputDevice::FindDevice("Keyboard");
        if (!kb)
            return;
        int f = m_frame++;
        static char const *const moves[] = {"Left", "Up", "Right", "Down"};
        for (int i = 0; i < 4; ++i)
            kb->SetKey(kb->FindKey(moves[i]), (f / 45) % 4 == i && f % 45 < 30);
        kb->SetKey(kb->FindKey("Space"), f % 120 >= 60 && f % 120 < 66);
    }

    static inline Script *s_script = nullptr;
    static inline Ticker::LatchFn s_backend = nullptr;
    bool m_latched;
    bool m_inserted = false;
    int m_frame = 0;
};

} // namespace

int main(int argc, char **argv)
{
    Platform::EnsureStandardStreams();
    Platform::TakeProcessSignals();
    Options o;
    std::string bad; // what was wrong with the command line
    static char const *const valued[] = {"--frames", "--report", "--stats-from", "--scene", "--dump", "--latency"};
    for (int i = 1; i < argc && bad.empty(); ++i)
    {
        char const *a = argv[i];
        if (!strcmp(a, "--fixed"))
            o.fixed = true;
        else if (!strcmp(a, "--invincible"))
            o.invincible = true;
        else if (!strcmp(a, "--idle"))
            o.idle = true;
        else if (!strcmp(a, "--pipelined"))
            o.pipelined = true;
        else if (std::none_of(std::begin(valued), std::end(valued), [a](char const *v) { return !strcmp(a, v); }))
            bad = std::string("unknown option ") + a;
        else if (i + 1 == argc)
            bad = std::string(a) + " wants a value";
        else
        {
            char const *value = argv[++i];
            bool ok = true;
            if (!strcmp(a, "--frames"))
                ok = ParseCount(value, 1, &o.frames);
            else if (!strcmp(a, "--report"))
                ok = ParseNumber(value, 0.0, 1e9, &o.report);
            else if (!strcmp(a, "--stats-from"))
                ok = ParseNumber(value, 0.0, 1e9, &o.stats_from);
            else if (!strcmp(a, "--latency"))
                ok = ParseCount(value, 1, &o.latency), o.idle = true;
            else if (!strcmp(a, "--dump"))
                o.dump = value;
            else if (!strcmp(value, "depth") || !strcmp(value, "flat"))
                o.scene = !strcmp(value, "depth") ? SceneMode::Depth : SceneMode::Flat;
            else
                ok = false;
            if (!ok)
                bad = std::string("bad value for ") + a + ": \"" + value + "\"";
        }
    }
    if (!bad.empty())
    {
        fprintf(stderr, "%s: %s\n"
                        "usage: %s [--frames N] [--fixed] [--invincible] [--report S] [--stats-from S] [--idle] "
                        "[--scene depth|flat] [--dump DIR] [--latency N] [--pipelined]\n"
                        "  N: a whole number from 1; S: seconds, from 0\n",
                argv[0], bad.c_str(), argv[0]);
        return 2;
    }

    Clock::time_point process_start = Clock::now();
    test::FakeClock *clock = o.fixed ? new test::FakeClock() : nullptr;
    if (clock)
        Ticker::ResetForTest(); // the game-tick timer starts on the stepped clock
    // Timing presses needs a ship on screen throughout.
    Game::SetInvincibleForTest(o.invincible || o.latency);

    {
        String dir = QUB_SOURCE_DIR "games/brevandor/";
        char *args[] = {argv[0], nullptr};
        System::Init(1, args, dir, dir, "");
    }

    Application app("Brevandor", ivec2(640, 480), o.fixed ? 0.0f : 60.0f, o.scene);
    test::GlContext::KeepLibrariesLoaded();
    if (o.latency)
    {
        // What the root entity does, keeping hold of the HUD to watch the
        // ship through it.
        Hud *hud = new Hud();
        new ShipWatch(hud);
    }
    else
        new Brevandor();
    if (!o.idle)
        new Script(!o.pipelined);
    (new Mark(0, 5, &g_marks.game_start, &g_marks.draw_start))->m_clock = clock;
    new Mark(4, 13, &g_marks.game_end, &g_marks.draw_end);

    std::vector<float> frame_ms, game_ms, draw_ms, finish_ms;
    std::vector<Gl::FrameStats> gl_frames;
    Clock::time_point last_swap = Clock::now();
    double next_report = o.report;
    bool closing = false;
    int frame = 0;
    g_options = o;
    // The main loop's order and hooks (mainloop_native.cpp), timed.
    if (!o.pipelined)
    {
        Ticker::SetFrameOrder(Ticker::FrameOrder::Latched);
        Ticker::SetFinishHook(Finish);
    }
    Ticker::SetPresentHook(Present);
    Latency latency(o.latency);
    while (!Ticker::Finished())
    {
        g_shown.frame = frame;
        Ticker::TickFrame();
        Gl::FrameStats gl = g_shown.gl;
        Clock::time_point t1 = g_shown.drawn, t2 = g_shown.finished, t3 = g_shown.swapped;
        if (frame == 0)
            Log::Debug("session: first frame shown %.1f ms after start\n", Ms(t3 - process_start));
        if (latency.Frame(g_shown) && !closing)
            o.frames = frame + 1;
        // A frame that could not be written ends the run.
        if (g_unwritten && !closing)
            o.frames = frame + 1;
        double gametime = frame / 60.0;
        if (!o.fixed || gametime >= o.stats_from)
        {
            frame_ms.push_back((float)Ms(t3 - last_swap));
            game_ms.push_back((float)Ms(g_marks.game_end - g_marks.game_start));
            // From the first draw group's entities to the last one's (the
            // scene renders between groups, so that is inside).
            draw_ms.push_back((float)Ms(g_marks.draw_end - g_marks.draw_start));
            finish_ms.push_back((float)Ms(t2 - t1));
            gl_frames.push_back(gl);
        }
        last_swap = t3;
        ++frame;
        gametime = frame / 60.0;
        if (o.report > 0 && o.fixed && gametime >= next_report)
        {
            next_report += o.report;
            size_t n = std::min<size_t>(frame_ms.size(), 600);
            if (n)
            {
                std::vector<float> last(frame_ms.end() - (long)n, frame_ms.end());
                std::sort(last.begin(), last.end());
                Log::Debug("session: t=%.0f s entities=%d rss=%ld kB frame median=%.2f p99=%.2f ms\n",
                           gametime, Ticker::EntityCount(), RssKb(), last[n / 2], last[n * 99 / 100]);
                String when = String::Printf("t=%.0f s ", gametime);
                LogGl(when.C(), gl_frames, gl_frames.size() - n);
            }
        }

        if (frame == o.frames && !closing)
        {
            closing = true;
            // The window's close button, as a player would click it.
            unsigned long w = tools::FindWindow("Brevandor");
            if (!w || !tools::CloseWindow(w))
                WindowSystem::RequestQuit();
        }
    }

    auto stats = [](char const *name, std::vector<float> v) {
        if (v.empty())
            return;
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (float f : v)
            sum += f;
        Log::Debug("session: %s ms: mean %.3f median %.3f p99 %.3f max %.3f\n", name,
                   sum / v.size(), v[v.size() / 2], v[v.size() * 99 / 100], v.back());
    };
    stats("frame", frame_ms);
    if (!o.fixed)
    {
        // Pacing: how far each frame period is from 1/60 s.
        std::vector<float> dev;
        for (size_t i = 1; i < frame_ms.size(); ++i)
            dev.push_back(std::fabs(frame_ms[i] - 1000.0f / 60.0f));
        stats("deviation from 1/60 s", dev);
    }
    stats("game tick", game_ms);
    stats("draw tick", draw_ms);
    stats("gpu finish", finish_ms);
    LogGl("", gl_frames);
    latency.Report();
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    double cpu = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    double wall = std::chrono::duration<double>(Clock::now() - process_start).count();
    Log::Debug("session: %d frames, cpu %.2f s over %.2f s wall (%.0f %%), rss %ld kB, show lead %.2f ms\n", frame,
               cpu, wall, 100.0 * cpu / wall, RssKb(), Ticker::PresentLeadTime() * 1000.0f);
    delete clock;
    if (g_unwritten)
    {
        Log::Error("session: %d frames could not be written to %s\n", g_unwritten, o.dump.c_str());
        return 1;
    }
    return 0;
}
