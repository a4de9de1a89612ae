// A debugger viewer for the tests: runs a program as its debugger and
// writes every string the program sends to the debugger output to standard
// error, as UTF-8, one whole string a write; then ends with the program's
// exit status. Under it the Windows game's log reads like the Linux
// game's standard error.
//   qub_debugview program.exe [args...]
// Strings come in UTF-16 where the system gives them so (Windows 10 and
// later, through WaitForDebugEventEx); else in the program's ANSI code page,
// which the game's manifest makes UTF-8.
#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace
{

using WaitFn = BOOL(WINAPI *)(DEBUG_EVENT *, DWORD);

std::string Utf8(wchar_t const *wide, int count)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, count, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? (size_t)n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, count, out.data(), n, nullptr, nullptr);
    return out;
}

// The string of one OUTPUT_DEBUG_STRING_EVENT, without its terminator.
std::string ReadString(HANDLE process, OUTPUT_DEBUG_STRING_INFO const &info)
{
    size_t units = info.nDebugStringLength;
    size_t unit = info.fUnicode ? 2 : 1;
    std::vector<char> bytes(units * unit + 2, '\0');
    SIZE_T got = 0;
    if (!units || !ReadProcessMemory(process, info.lpDebugStringData, bytes.data(), units * unit, &got))
        return std::string();
    if (info.fUnicode)
    {
        std::wstring wide((wchar_t const *)(void const *)bytes.data(), got / 2);
        return Utf8(wide.c_str(), (int)wcsnlen(wide.c_str(), wide.size()));
    }
    return std::string(bytes.data(), strnlen(bytes.data(), got));
}

// The command line for the program: its arguments quoted as the C runtime
// splits them.
std::wstring Quote(std::wstring const &arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg)
    {
        if (c == L'\\')
        {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2)
    {
        fputs("usage: qub_debugview program.exe [args...]\n", stderr);
        return 2;
    }
    // The strings as they are: no "\r" before each "\n".
    _setmode(_fileno(stderr), _O_BINARY);
    std::wstring line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? L" " : L"") + Quote(argv[i]);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(argv[1], line.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        nullptr, &si, &pi))
    {
        fprintf(stderr, "qub_debugview: cannot start %ls (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    auto wait = (WaitFn)(void (*)())GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "WaitForDebugEventEx");
    if (!wait)
        wait = WaitForDebugEvent;

    DWORD status = 1;
    for (;;)
    {
        DEBUG_EVENT ev;
        if (!wait(&ev, INFINITE))
        {
            fprintf(stderr, "qub_debugview: lost the program (error %lu)\n", GetLastError());
            return 1;
        }
        DWORD go = DBG_CONTINUE;
        switch (ev.dwDebugEventCode)
        {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (ev.u.CreateProcessInfo.hFile)
                CloseHandle(ev.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (ev.u.LoadDll.hFile)
                CloseHandle(ev.u.LoadDll.hFile);
            break;
        case OUTPUT_DEBUG_STRING_EVENT: {
            std::string s = ReadString(pi.hProcess, ev.u.DebugString);
            fwrite(s.data(), 1, s.size(), stderr);
            fflush(stderr);
            break;
        }
        case EXCEPTION_DEBUG_EVENT:
            // The loader's first breakpoint is ours; everything else is the
            // program's own to handle, or to die of.
            if (ev.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT ||
                !ev.u.Exception.dwFirstChance)
                go = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            status = ev.u.ExitProcess.dwExitCode;
            ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, DBG_CONTINUE);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            return (int)status;
        default:
            break;
        }
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, go);
    }
}
