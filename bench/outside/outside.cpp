// outside_frames: the game's frame pacing, key latency, start-up time and
// title CPU as a player's machine sees them, measured from outside the
// program: the real game binary runs with bench/outside/swapshim.c
// preloaded (every buffer swap timed, the ship read back from the frame
// about to be shown), takes real key events (XTest), and its CPU time is
// read from /proc. Several builds are interleaved round by round, so that
// the machine's load falls on all of them alike.
//
//   outside_frames [--rounds N] [--play S] [--title S] [--check [--still-title]] --shim LIB NAME=GAME...
//
// --check: exit 1 unless every run showed frames, saw the ship move on
// screen after a press and timed start-up through the shim's marks (the
// machinery works; no figure is judged). --still-title: and the title, a
// still picture, took fewer swaps than a quarter of its frames at 60 fps
// (frames that repeat the screen are not shown; load only lowers it).
//
// One run of a build: exec to the first swap (start-up); the title for
// --title seconds after 2 s of warm-up (CPU, one core = 100 %, and the
// swaps a second: a still title is shown again only now and then); fire starts
// a game; then --play seconds of play in which an arrow key is pressed at
// a random moment every 250 to 500 ms (alternately left and right), held
// until the screen shows the ship moved that way (at most 1 s), and timed
// from the key event to the return of the first such swap (no key goes
// down while no ship is on screen: that moment is counted apart); the swap periods
// of the same seconds give the pacing (the deviation of each from 1/60 s).
// Each run prints its line with the machine's load average and CPU steal,
// then a summary per build: medians of the runs, latency over all presses.
//
// Figures only; nothing passes or fails. Needs $DISPLAY (scripts/with-xvfb).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "fakekeys.h"
#include "gameprocess.h"

namespace
{

int64_t Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

double Ms(int64_t ns) { return ns * 1e-6; }

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

struct Swap
{
    int64_t enter = 0, leave = 0;
    double shipx = 0.0;
    int ship = -1; // hull pixels; -1 when the frame was not read
};

// The shim's lines, read as they are appended.
class SwapLog
{
public:
    explicit SwapLog(std::string path) : m_path(std::move(path)) {}

    // Takes in what was written since the last call.
    void Update()
    {
        if (!m_in.is_open())
        {
            m_in.open(m_path);
            if (!m_in.is_open())
                return;
        }
        std::string line;
        while (true)
        {
            std::streampos at = m_in.tellg();
            if (!std::getline(m_in, line) || m_in.eof())
            {
                // A line still being written: read it again next time.
                m_in.clear();
                m_in.seekg(at);
                return;
            }
            Swap s;
            long long enter, leave;
            char name[64];
            if (sscanf(line.c_str(), "swap %lld %lld %lf %d", &enter, &leave, &s.shipx, &s.ship) == 4)
            {
                s.enter = enter;
                s.leave = leave;
                m_swaps.push_back(s);
            }
            else if (sscanf(line.c_str(), "mark %63s %lld %lld", name, &enter, &leave) == 3 && !m_marks.count(name))
                m_marks[name] = {enter, leave};
        }
    }

    std::vector<Swap> const &Swaps() const { return m_swaps; }
    // The first call of each marked start-up function: (enter, leave).
    std::map<std::string, std::pair<int64_t, int64_t>> const &Marks() const { return m_marks; }

private:
    std::string m_path;
    std::ifstream m_in;
    std::vector<Swap> m_swaps;
    std::map<std::string, std::pair<int64_t, int64_t>> m_marks;
};

// Where start-up went, in ms from exec: each step from the end of the one
// before (a call of its own, or the engine's work between two calls).
std::string StartupSteps(SwapLog const &log, int64_t exec)
{
    auto const &m = log.Marks();
    auto at = [&](char const *name, bool leave) -> int64_t {
        auto i = m.find(name);
        return i == m.end() ? 0 : leave ? i->second.second : i->second.first;
    };
    struct Step
    {
        char const *what;
        int64_t end;
    } const steps[] = {
        {"loading and static set-up to the Lua state", at("lua_newstate", true)},
        {"to SDL_Init", at("SDL_Init", false)},
        {"SDL_Init (X, audio)", at("SDL_Init", true)},
        {"SDL_SetVideoMode (GL context)", at("SDL_SetVideoMode", true)},
        {"to glewInit", at("glewInit", false)},
        {"glewInit", at("glewInit", true)},
        {"to Mix_OpenAudio", at("Mix_OpenAudio", false)},
        {"Mix_OpenAudio", at("Mix_OpenAudio", true)},
        {"the rest to the first swap's return (first frame: shaders, textures)",
         log.Swaps().empty() ? 0 : log.Swaps().front().leave},
    };
    std::string out;
    int64_t last = exec;
    for (Step const &st : steps)
    {
        if (!st.end)
            continue;
        char part[160];
        snprintf(part, sizeof(part), "%s%s %.1f", out.empty() ? "" : ", ", st.what, Ms(st.end - last));
        out += part;
        last = st.end;
    }
    return out;
}

// The machine's load: the 1-minute load average and the CPU time stolen by
// the host since the last call, as a share of all CPU time.
struct Load
{
    double loadavg = 0.0;
    long long steal = 0, total = 0;

    static Load Read()
    {
        Load l;
        std::ifstream("/proc/loadavg") >> l.loadavg;
        std::ifstream stat("/proc/stat");
        std::string cpu;
        stat >> cpu;
        long long v;
        for (int i = 0; i < 8 && stat >> v; ++i)
        {
            l.total += v;
            if (i == 7)
                l.steal = v;
        }
        return l;
    }
    static double StealPercent(Load const &a, Load const &b)
    {
        long long total = b.total - a.total;
        return total > 0 ? 100.0 * (double)(b.steal - a.steal) / (double)total : 0.0;
    }
};

// utime + stime of a process, in seconds.
double CpuSeconds(int pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i)
    {
        if (i == 14)
            utime = atoll(field.c_str());
        if (i == 15)
        {
            stime = atoll(field.c_str());
            break;
        }
    }
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    size_t i = (size_t)(p * (double)(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

double Median(std::vector<double> const &v) { return Percentile(v, 0.5); }

struct Run
{
    bool ok = false;
    double start_ms = NAN, title_cpu = NAN, title_swaps = NAN; // swaps a second at the title
    double mean_period = NAN, p50_dev = NAN, p99_dev = NAN, max_dev = NAN;
    double p50_swap = NAN, p99_swap = NAN; // inside the swap call, readback included
    int periods = 0;
    std::vector<double> latencies;
    int missed = 0;
    int shipless = 0; // presses left out: no ship on screen to move
    double load0 = 0, load1 = 0, steal = 0;
    std::string startup;
};

struct Options
{
    int rounds = 3;
    double play = 12.0;
    double title = 5.0;
    bool check = false;
    bool still_title = false;
    std::string shim;
};

Run RunOnce(std::string const &game, Options const &o)
{
    Run r;
    Load before = Load::Read();
    r.load0 = before.loadavg;

    char logpath[] = "/tmp/outside-swaps-XXXXXX";
    int fd = mkstemp(logpath);
    if (fd < 0)
        return r;
    close(fd);
    std::string flag = std::string(logpath) + ".ship";
    unlink(flag.c_str());

    std::string preload = "LD_PRELOAD=" + o.shim;
    if (char const *old = getenv("LD_PRELOAD"))
        preload += std::string(":") + old;
    SwapLog log(logpath);
    int64_t exec = Now();
    qub::test::GameProcess p(game, {preload, std::string("QUB_SWAPLOG=") + logpath,
                                    std::string("QUB_SWAPSHIP=") + flag});

    auto wait_for = [&](auto done, double seconds) {
        int64_t until = Now() + (int64_t)(seconds * 1e9);
        while (Now() < until)
        {
            log.Update();
            if (done())
                return true;
            Sleep(0.001);
        }
        return false;
    };

    bool up = wait_for([&] { return !log.Swaps().empty(); }, 30.0) && p.WaitForWindow(10.0);
    FakeKeys keys;
    if (!up || !keys.Error().empty())
    {
        fprintf(stderr, "outside: %s: %s\n", game.c_str(), up ? keys.Error().c_str() : "no frame shown");
        p.Close();
        unlink(logpath);
        return r;
    }
    r.start_ms = Ms(log.Swaps().front().leave - exec);
    r.startup = StartupSteps(log, exec);

    // The title, left alone.
    Sleep(2.0);
    log.Update();
    size_t swaps0 = log.Swaps().size();
    double cpu0 = CpuSeconds(p.Pid());
    int64_t t0 = Now();
    Sleep(o.title);
    double seconds = (Now() - t0) * 1e-9;
    r.title_cpu = 100.0 * (CpuSeconds(p.Pid()) - cpu0) / seconds;
    log.Update();
    r.title_swaps = (double)(log.Swaps().size() - swaps0) / seconds;

    // A game, and the ship read back from every frame from now on.
    FILE *f = fopen(flag.c_str(), "w");
    if (f)
        fclose(f);
    keys.Key("space", true);
    Sleep(0.1);
    keys.Key("space", false);
    auto ship_seen = [&] { return !log.Swaps().empty() && log.Swaps().back().ship > 50; };
    if (!wait_for(ship_seen, 5.0))
    {
        fprintf(stderr, "outside: %s: no ship on screen after fire\n", game.c_str());
        p.Close();
        unlink(logpath);
        unlink(flag.c_str());
        return r;
    }
    Sleep(0.5);

    std::mt19937 rng(20261221);
    int64_t play0 = Now(), play1 = play0 + (int64_t)(o.play * 1e9);
    for (int i = 0; Now() < play1; ++i)
    {
        Sleep(0.25 + 0.25 * (double)(rng() % 1000) / 1000.0);
        int dir = i % 2 ? 1 : -1;
        char const *key = dir < 0 ? "Left" : "Right";
        log.Update();
        // Between lives and after the last one no frame can show a move: a
        // press then would count as missed whatever the game did with it.
        if (log.Swaps().back().ship <= 50)
        {
            ++r.shipless;
            continue;
        }
        double baseline = log.Swaps().back().shipx;
        size_t from = log.Swaps().size();
        int64_t pressed = Now();
        keys.Key(key, true);
        int64_t shown = 0;
        wait_for(
            [&] {
                auto const &s = log.Swaps();
                for (size_t k = from; k < s.size(); ++k)
                    if (s[k].leave > pressed && s[k].ship > 50 && (s[k].shipx - baseline) * dir >= 1.0)
                    {
                        shown = s[k].leave;
                        return true;
                    }
                return false;
            },
            1.0);
        keys.Key(key, false);
        if (shown)
            r.latencies.push_back(Ms(shown - pressed));
        else
            ++r.missed;
    }
    unlink(flag.c_str());
    log.Update();

    std::vector<double> periods, devs, inside;
    auto const &s = log.Swaps();
    for (size_t k = 1; k < s.size(); ++k)
        if (s[k - 1].leave >= play0 && s[k].leave <= play1)
        {
            periods.push_back(Ms(s[k].leave - s[k - 1].leave));
            inside.push_back(Ms(s[k].leave - s[k].enter));
        }
    r.p50_swap = Percentile(inside, 0.5);
    r.p99_swap = Percentile(inside, 0.99);
    double sum = 0;
    for (double d : periods)
    {
        sum += d;
        devs.push_back(std::fabs(d - 1000.0 / 60.0));
    }
    r.periods = (int)periods.size();
    if (r.periods)
    {
        r.mean_period = sum / r.periods;
        r.p50_dev = Percentile(devs, 0.5);
        r.p99_dev = Percentile(devs, 0.99);
        r.max_dev = Percentile(devs, 1.0);
    }
    p.Close();
    unlink(logpath);
    Load after = Load::Read();
    r.load1 = after.loadavg;
    r.steal = Load::StealPercent(before, after);
    r.ok = r.periods > 0;
    return r;
}

void Usage(char const *argv0)
{
    fprintf(stderr, "usage: %s [--rounds N] [--play S] [--title S] [--check [--still-title]] --shim LIB NAME=GAME...\n", argv0);
    exit(2);
}

// All of `text` a number above 0 and at most `most`, or the usage line.
double Number(char const *text, double most, char const *argv0)
{
    char *end = nullptr;
    double v = strtod(text, &end);
    if (!*text || *end || !(v > 0 && v <= most))
        Usage(argv0);
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    std::vector<std::pair<std::string, std::string>> games;
    for (int i = 1; i < argc; ++i)
    {
        if (!strcmp(argv[i], "--rounds") && i + 1 < argc)
        {
            double rounds = Number(argv[++i], 1000, argv[0]);
            if (rounds != (int)rounds)
                Usage(argv[0]);
            o.rounds = (int)rounds;
        }
        else if (!strcmp(argv[i], "--play") && i + 1 < argc)
            o.play = Number(argv[++i], 3600, argv[0]);
        else if (!strcmp(argv[i], "--title") && i + 1 < argc)
            o.title = Number(argv[++i], 3600, argv[0]);
        else if (!strcmp(argv[i], "--shim") && i + 1 < argc)
            o.shim = argv[++i];
        else if (!strcmp(argv[i], "--check"))
            o.check = true;
        else if (!strcmp(argv[i], "--still-title"))
            o.still_title = true;
        else if (char const *eq = strchr(argv[i], '='); eq && eq != argv[i] && argv[i][0] != '-')
            games.emplace_back(std::string(argv[i], (size_t)(eq - argv[i])), eq + 1);
        else
            Usage(argv[0]);
    }
    if (games.empty() || o.shim.empty())
        Usage(argv[0]);

    fprintf(stderr, "outside: %d rounds of %zu builds, %.0f s of play each; LP_NUM_THREADS %s; %u cores\n",
            o.rounds, games.size(), o.play, getenv("LP_NUM_THREADS") ? getenv("LP_NUM_THREADS") : "unset",
            std::thread::hardware_concurrency());
    std::map<std::string, std::vector<Run>> runs;
    for (int round = 0; round < o.rounds; ++round)
        for (size_t k = 0; k < games.size(); ++k)
        {
            // Each round starts one build later, so no build always goes first.
            auto const &[name, path] = games[(k + round) % games.size()];
            Run r = RunOnce(path, o);
            runs[name].push_back(r);
            if (!r.ok)
            {
                fprintf(stderr, "outside: %s round %d: failed\n", name.c_str(), round + 1);
                continue;
            }
            fprintf(stderr,
                    "outside: %s round %d (load %.1f to %.1f, steal %.1f %%): start %.0f ms, title cpu %.1f %% "
                    "(%.1f swaps/s), "
                    "swap period mean %.3f ms, deviation p50 %.2f p99 %.2f max %.2f ms over %d "
                    "(in the swap call p50 %.2f p99 %.2f ms), "
                    "latency median %.1f p90 %.1f ms over %zu presses (%d missed, %d left out with no ship on screen)\n",
                    name.c_str(), round + 1, r.load0, r.load1, r.steal, r.start_ms, r.title_cpu, r.title_swaps,
                    r.mean_period,
                    r.p50_dev, r.p99_dev, r.max_dev, r.periods, r.p50_swap, r.p99_swap, Median(r.latencies),
                    Percentile(r.latencies, 0.9), r.latencies.size(), r.missed, r.shipless);
            fprintf(stderr, "outside: %s round %d start-up ms: %s\n", name.c_str(), round + 1, r.startup.c_str());
        }

    for (auto const &[name, path] : games)
    {
        std::vector<double> start, cpu, swaps, mean, p99, lat;
        int missed = 0, shipless = 0;
        for (Run const &r : runs[name])
            if (r.ok)
            {
                start.push_back(r.start_ms);
                cpu.push_back(r.title_cpu);
                swaps.push_back(r.title_swaps);
                mean.push_back(r.mean_period);
                p99.push_back(r.p99_dev);
                lat.insert(lat.end(), r.latencies.begin(), r.latencies.end());
                missed += r.missed;
                shipless += r.shipless;
            }
        if (start.empty())
            continue;
        double m = Median(mean);
        fprintf(stderr,
                "outside: %s, median of %zu runs: start %.0f ms, title cpu %.1f %% (%.1f swaps/s), swap period mean %.3f ms "
                "(%+.3f %%), deviation p99 %.2f ms (runs %.2f to %.2f); latency over %zu presses: median %.1f, "
                "p10 %.1f, p90 %.1f ms (%d missed, %d left out with no ship on screen)\n",
                name.c_str(), start.size(), Median(start), Median(cpu), Median(swaps), m, (m * 60.0 / 1000.0 - 1.0) * 100.0,
                Median(p99), Percentile(p99, 0.0), Percentile(p99, 1.0), lat.size(), Median(lat),
                Percentile(lat, 0.1), Percentile(lat, 0.9), missed, shipless);
    }

    int broken = 0;
    if (o.check)
        for (auto const &[name, runsof] : runs)
            for (Run const &r : runsof)
            {
                bool busy_title = o.still_title && !(r.title_swaps < 60.0 / 4);
                if (!r.ok || r.latencies.empty() || r.startup.find("SDL_SetVideoMode") == std::string::npos ||
                    busy_title)
                {
                    fprintf(stderr, "outside: %s: a run %s\n", name.c_str(),
                            !r.ok                 ? "failed"
                            : r.latencies.empty() ? "never showed the ship moved after a press"
                            : busy_title          ? "showed the still title with a swap every few frames"
                                                  : "left no start-up marks");
                    ++broken;
                }
            }
    return broken ? 1 : 0;
}
