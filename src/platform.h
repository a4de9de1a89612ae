// The platform seam: everything the engine needs from the operating system
// besides its libraries (SDL, GL, Lua) goes through here. The monotonic
// clock, sleep, the debug-output sink, the debugger break, the counting
// semaphore the ticker's queues wait on, the executable's own path and the
// opening of data files.
//
// This is the lowest layer: it knows no engine type, so every other layer,
// base included, may use it. Each platform implements it in its own file
// (platform_linux.cpp, platform_win32.cpp, platform_web.cpp), the two POSIX
// ones with the part they share (platform_unix.cpp: the clock, the log
// output, semaphores); the platform block of src/CMakeLists.txt picks them.
//
// All functions are safe from any thread. The clock, sleep and output sources
// can be replaced by tests (before any thread runs) so timing code can be
// stepped and log lines captured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qub::Platform
{

// Monotonic counter and its frequency (ticks per second).
int64_t Counter();
int64_t CounterFrequency();

void SleepMs(int ms);
// Sleeps until the counter reads `when`, to the clock's resolution rather
// than whole milliseconds; returns at once if that has passed. A deadline,
// not a length, so that a late wake-up is not added to the next wait.
void SleepUntil(int64_t when);

// Writes `text` to the debug output as one whole line: a newline is added
// when it ends without one, and control characters other than that ending
// are written out as escapes (a newline inside the text as \n, ESC as
// \x1b), so a line stays one line and cannot drive the terminal. Lines
// written from different threads never mix.
void DebugOutput(char const *text);

bool DebuggerAttached();
// Breaks into an attached debugger; does nothing without one.
void DebugBreak();

// Opens the null device onto any of the standard streams (input, output,
// error) that the program was started without, so that no file it opens
// later (the X connection, a data file) takes their numbers and receives
// log lines. Call first thing in main.
void EnsureStandardStreams();

// Sets an environment variable for this process and the libraries it
// loads later, unless it is set already (the user's own setting wins).
void SetEnvironmentDefault(char const *name, char const *value);

// The signals a player's machine sends for its own reasons: a stream whose
// reader went away (SIGPIPE, as from `game 2>&1 | head`) no longer ends
// the program; the write fails and is dropped. A hang-up (SIGHUP: the
// terminal closed) is taken as SIGTERM, whatever handles that. Call first
// thing in main. Nothing to do where there are no such signals.
void TakeProcessSignals();

// The directory separator: '/' on POSIX systems, '\\' on Windows.
char PathSeparator();

// The absolute path of the running program, zero-terminated in `buffer`;
// false when the system cannot tell (the buffer then holds "").
bool ExecutablePath(char *buffer, size_t size);

// Why OpenDataFile gave no stream.
enum class OpenError
{
    None = 0,
    NotFound,   // nothing of that name (or a path through a non-directory)
    NotRegular, // a directory, FIFO, device or socket
    Failed,     // anything else; `*error` holds the system's error number
};

// Opens a data file for reading (`binary`: no text-mode translation).
// Regular files only: a FIFO or a device is refused without blocking, a
// directory is refused rather than read as an empty file. `why` and
// `error` may be null.
FILE *OpenDataFile(char const *path, bool binary, OpenError *why = nullptr, int *error = nullptr);

// The size in bytes of the file under an open stream, as the system
// records it (not what is left to read); -1 when it cannot tell.
long long FileSize(FILE *f);

// A counting semaphore, the one blocking primitive the threads hand over
// through. Acquire blocks while the count is 0.
class Semaphore
{
public:
    explicit Semaphore(int initial);
    ~Semaphore();

    Semaphore(Semaphore const &) = delete;
    Semaphore &operator=(Semaphore const &) = delete;

    void Acquire();
    void Release();

private:
    // The platform's own semaphore object lives here; each implementation
    // checks that it fits.
    alignas(16) unsigned char m_storage[64];
};

using CounterFn = int64_t (*)();
using SleepFn = void (*)(int ms);
using SleepUntilFn = void (*)(int64_t when);
using OutputFn = void (*)(char const *line);

// Null restores the real source. Returns the previous one.
CounterFn SetCounterSource(CounterFn fn);
SleepFn SetSleepSource(SleepFn fn);
SleepUntilFn SetSleepUntilSource(SleepUntilFn fn);
OutputFn SetOutputSink(OutputFn fn);

} // namespace qub::Platform
