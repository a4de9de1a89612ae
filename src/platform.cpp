// The parts of the seam that are the same everywhere: the clock, sleep and
// output sources a test may put in front of the platform's own.
#include "platform.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform_native.h"

namespace qub::Platform
{

namespace
{

constinit std::atomic<CounterFn> g_counter{nullptr};
constinit std::atomic<SleepFn> g_sleep{nullptr};
constinit std::atomic<SleepUntilFn> g_sleepuntil{nullptr};
constinit std::atomic<OutputFn> g_output{nullptr};

// The line as it goes out: ended by its newline (added when the text has
// none; a run of them at the end is the line's own and stays), and with
// every other control character written out as C would, so that no text
// from a script or a file name can move the terminal's cursor, set its
// title or start a line of its own. C1 controls (U+0080 to U+009F, which
// some terminals obey as escapes) are written out too.
std::string WholeLine(char const *text)
{
    size_t len = strlen(text), end = len;
    while (end && text[end - 1] == '\n')
        --end;
    std::string line;
    line.reserve(len + 1);
    for (size_t i = 0; i < end; ++i)
    {
        unsigned char c = (unsigned char)text[i];
        char hex[8];
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else if (c == '\t')
            line += "\\t";
        else if (c < 0x20 || c == 0x7f)
        {
            snprintf(hex, sizeof(hex), "\\x%02x", c);
            line += hex;
        }
        else if (c == 0xc2 && i + 1 < end && (unsigned char)text[i + 1] >= 0x80 && (unsigned char)text[i + 1] <= 0x9f)
        {
            snprintf(hex, sizeof(hex), "\\u%04x", (unsigned char)text[++i]);
            line += hex;
        }
        else
            line += (char)c;
    }
    line.append(text + end, len - end);
    if (end == len)
        line += '\n';
    return line;
}

} // namespace

int64_t Counter()
{
    CounterFn fn = g_counter.load(std::memory_order_relaxed);
    return fn ? fn() : NativeCounter();
}

// Every platform's clock counts nanoseconds, so a stepped clock and the real
// one share one frequency.
int64_t CounterFrequency() { return 1000000000; }

void SleepMs(int ms)
{
    SleepFn fn = g_sleep.load(std::memory_order_relaxed);
    fn ? fn(ms) : NativeSleep(ms);
}

void SleepUntil(int64_t when)
{
    SleepUntilFn fn = g_sleepuntil.load(std::memory_order_relaxed);
    fn ? fn(when) : NativeSleepUntil(when);
}

void DebugOutput(char const *text)
{
    std::string line = WholeLine(text);
    OutputFn fn = g_output.load(std::memory_order_acquire);
    fn ? fn(line.c_str()) : NativeOutput(line.c_str());
}

FILE *OpenDataFile(char const *path, bool binary, OpenError *why, int *error)
{
    OpenError ignoredwhy;
    int ignorederror;
    why = why ? why : &ignoredwhy;
    error = error ? error : &ignorederror;
    *why = OpenError::None;
    *error = 0;
    return NativeOpen(path, binary, why, error);
}

CounterFn SetCounterSource(CounterFn fn) { return g_counter.exchange(fn); }
SleepFn SetSleepSource(SleepFn fn) { return g_sleep.exchange(fn); }
SleepUntilFn SetSleepUntilSource(SleepUntilFn fn) { return g_sleepuntil.exchange(fn); }
OutputFn SetOutputSink(OutputFn fn) { return g_output.exchange(fn); }

} // namespace qub::Platform
