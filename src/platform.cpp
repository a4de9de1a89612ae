#include "platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace qub::Platform
{

namespace
{

int64_t RealCounter()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

void RealSleep(int ms)
{
    if (ms <= 0)
        return;
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR)
    {
    }
}

// One write(2) per line keeps lines whole: stderr on a pipe or terminal
// takes writes under PIPE_BUF atomically, and longer ones are at least not
// split by stdio buffering.
void RealOutput(char const *line)
{
    size_t len = strlen(line), done = 0;
    while (done < len)
    {
        ssize_t n = write(STDERR_FILENO, line + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
}

constinit std::atomic<CounterFn> g_counter{nullptr};
constinit std::atomic<SleepFn> g_sleep{nullptr};
constinit std::atomic<OutputFn> g_output{nullptr};

} // namespace

int64_t Counter()
{
    CounterFn fn = g_counter.load(std::memory_order_relaxed);
    return fn ? fn() : RealCounter();
}

int64_t CounterFrequency() { return 1000000000; }

void SleepMs(int ms)
{
    SleepFn fn = g_sleep.load(std::memory_order_relaxed);
    fn ? fn(ms) : RealSleep(ms);
}

void DebugOutput(char const *line)
{
    OutputFn fn = g_output.load(std::memory_order_acquire);
    fn ? fn(line) : RealOutput(line);
}

bool DebuggerAttached()
{
    FILE *f = fopen("/proc/self/status", "r");
    if (!f)
        return false;
    char buf[256];
    int pid = 0;
    while (fgets(buf, sizeof(buf), f))
        if (!strncmp(buf, "TracerPid:", 10))
        {
            pid = atoi(buf + 10);
            break;
        }
    fclose(f);
    return pid != 0;
}

void DebugBreak()
{
    // A SIGTRAP with no debugger kills the process before abort() runs.
    if (DebuggerAttached())
        raise(SIGTRAP);
}

CounterFn SetCounterSource(CounterFn fn) { return g_counter.exchange(fn); }
SleepFn SetSleepSource(SleepFn fn) { return g_sleep.exchange(fn); }
OutputFn SetOutputSink(OutputFn fn) { return g_output.exchange(fn); }

} // namespace qub::Platform
