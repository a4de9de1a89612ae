// The platform seam on Windows: the performance counter in nanoseconds,
// Sleep at a 1 ms timer resolution, waitable timers for deadlines,
// OutputDebugStringW per log line, the executable's path from
// GetModuleFileNameW, files opened by their UTF-16 names, and kernel
// semaphores.
#include "platform.h"
#include "platform_native.h"

#include <windows.h>

#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <new>

namespace qub::Platform
{

// In nanoseconds, as on every platform, so that a test's stepped clock and
// the real one share one frequency.
int64_t NativeCounter()
{
    static int64_t const frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Split, so the product cannot overflow for centuries of uptime.
    int64_t whole = now.QuadPart / frequency, part = now.QuadPart % frequency;
    return whole * 1000000000 + part * 1000000000 / frequency;
}

void NativeSleep(int ms)
{
    if (ms <= 0)
        return;
    // The default tick of 15.6 ms would round every frame's wait up by a
    // whole frame; asked once, kept for the process.
    static bool const fine = timeBeginPeriod(1) == TIMERR_NOERROR;
    (void)fine;
    Sleep((DWORD)ms);
}

namespace
{

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// Windows 10 (1803 and later) has timers that wake within about half a
// millisecond whatever the system tick; older systems (and Wine) refuse
// the flag, and get a plain one with the tick at 1 ms.
HANDLE MakeFrameTimer()
{
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer)
        return timer;
    timeBeginPeriod(1);
    return CreateWaitableTimerW(nullptr, TRUE, nullptr);
}

} // namespace

void NativeSleepUntil(int64_t when)
{
    int64_t left = when - NativeCounter();
    if (left <= 0)
        return;
    // One per thread that waits so, kept for the thread's life.
    static thread_local HANDLE const timer = MakeFrameTimer();
    LARGE_INTEGER due;
    due.QuadPart = -(left / 100); // relative, in 100 ns units
    if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE))
        WaitForSingleObject(timer, INFINITE);
    else
        NativeSleep((int)(left / 1000000));
}

namespace
{

// UTF-8 to UTF-16 for the system's wide calls; false when it does not fit
// or is not UTF-8.
bool Widen(char const *text, wchar_t *out, int size)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, size) > 0;
}

} // namespace

// The debugger's output takes whole strings, so a line never mixes with
// another thread's. In UTF-16: the ANSI entry would turn curly quotes and
// non-ASCII paths into question marks wherever the code page is not UTF-8.
// Bytes that are no UTF-8 arrive as U+FFFD, so a line is never lost.
void NativeOutput(char const *line)
{
    wchar_t small[512];
    int n = MultiByteToWideChar(CP_UTF8, 0, line, -1, small, sizeof(small) / sizeof(*small));
    if (n > 0)
    {
        OutputDebugStringW(small);
        return;
    }
    n = MultiByteToWideChar(CP_UTF8, 0, line, -1, nullptr, 0);
    wchar_t *wide = n > 0 ? new (std::nothrow) wchar_t[n] : nullptr;
    if (wide && MultiByteToWideChar(CP_UTF8, 0, line, -1, wide, n) > 0)
        OutputDebugStringW(wide);
    else
        OutputDebugStringW(L"ERROR: a log line could not be converted to UTF-16\n");
    delete[] wide;
}

bool DebuggerAttached() { return IsDebuggerPresent() != 0; }

void DebugBreak()
{
    // Without a debugger the break would end the process before abort().
    if (DebuggerAttached())
        ::DebugBreak();
}

// The log goes to the debugger, and SDL's entry wrapper gives the program
// its own standard output and error files.
void EnsureStandardStreams() {}

void SetEnvironmentDefault(char const *name, char const *value)
{
    if (!getenv(name))
        _putenv_s(name, value);
}

// Windows has neither SIGPIPE nor SIGHUP: a failed write returns an error.
void TakeProcessSignals() {}

char PathSeparator() { return '\\'; }

bool ExecutablePath(char *buffer, size_t size)
{
    if (!size)
        return false;
    buffer[0] = '\0';
    wchar_t wide[32768];
    DWORD n = GetModuleFileNameW(nullptr, wide, sizeof(wide) / sizeof(*wide));
    if (!n || n >= sizeof(wide) / sizeof(*wide))
        return false;
    int got = WideCharToMultiByte(CP_UTF8, 0, wide, (int)n + 1, buffer, (int)size, nullptr, nullptr);
    if (got <= 0)
    {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

FILE *NativeOpen(char const *path, bool binary, OpenError *why, int *error)
{

    wchar_t wide[32768];
    if (!Widen(path, wide, sizeof(wide) / sizeof(*wide)))
    {
        *why = OpenError::NotFound;
        return nullptr;
    }
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        DWORD code = GetLastError();
        *why = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME
                   ? OpenError::NotFound
                   : OpenError::Failed;
        *error = ENOENT;
        return nullptr;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        *why = OpenError::NotRegular;
        return nullptr;
    }
    HANDLE h = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        *why = OpenError::Failed;
        *error = EACCES;
        return nullptr;
    }
    // Pipes and devices (CON, NUL, COM1...) are no data files.
    if (GetFileType(h) != FILE_TYPE_DISK)
    {
        CloseHandle(h);
        *why = OpenError::NotRegular;
        return nullptr;
    }
    int fd = _open_osfhandle((intptr_t)h, _O_RDONLY | (binary ? _O_BINARY : _O_TEXT));
    if (fd < 0)
    {
        CloseHandle(h);
        *why = OpenError::Failed;
        *error = EMFILE;
        return nullptr;
    }
    FILE *f = _fdopen(fd, binary ? "rb" : "r");
    if (!f)
    {
        *why = OpenError::Failed;
        *error = errno;
        _close(fd);
    }
    return f;
}

long long FileSize(FILE *f)
{
    __int64 size = _filelengthi64(_fileno(f));
    return size >= 0 ? (long long)size : -1;
}

static_assert(sizeof(HANDLE) <= sizeof(Semaphore));

Semaphore::Semaphore(int initial)
{
    new (m_storage) HANDLE(CreateSemaphoreW(nullptr, initial, 0x7fffffff, nullptr));
}

Semaphore::~Semaphore() { CloseHandle(*(HANDLE *)(void *)m_storage); }

void Semaphore::Acquire() { WaitForSingleObject(*(HANDLE *)(void *)m_storage, INFINITE); }

void Semaphore::Release() { ReleaseSemaphore(*(HANDLE *)(void *)m_storage, 1, nullptr); }

} // namespace qub::Platform
