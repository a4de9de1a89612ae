// The log on the debugger output: one event per line, in UTF-16, caught
// as a debugger sees it (the debug-print exceptions, here through a
// vectored handler). A system that sends only the ANSI event (Wine) derives
// it from our UTF-16 with its code page, so the conversion shows there too.
#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "log.h"

using namespace qub;

namespace
{

constexpr DWORD kPrint = 0x40010006;     // DBG_PRINTEXCEPTION_C
constexpr DWORD kPrintWide = 0x4001000A; // DBG_PRINTEXCEPTION_WIDE_C

std::mutex g_lock;
std::vector<std::wstring> g_wide;
std::vector<std::string> g_ansi;

LONG CALLBACK Catch(EXCEPTION_POINTERS *e)
{
    EXCEPTION_RECORD const *r = e->ExceptionRecord;
    if (r->NumberParameters >= 2 && (r->ExceptionCode == kPrint || r->ExceptionCode == kPrintWide))
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (r->ExceptionCode == kPrintWide)
            g_wide.emplace_back((wchar_t const *)r->ExceptionInformation[1]);
        else
            g_ansi.emplace_back((char const *)r->ExceptionInformation[1]);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

std::string Ansi(std::wstring const &wide)
{
    int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

TEST(DebugOutputTest, EachLineReachesTheDebuggerInUtf16)
{
    struct Case
    {
        std::string message; // UTF-8, as the engine holds it
        std::wstring wide;   // what the debugger must see
    };
    std::string const long_path = "C:\\" + std::string(1500, 'x') + "\xc3\xb6";
    std::vector<Case> const cases = {
        {"\xe2\x80\x9c" "data/tiles.png\xe2\x80\x9d is missing\n", L"INFO: \u201cdata/tiles.png\u201d is missing\n"},
        {"data dir: C:\\Spiele\\J\xc3\xb6hn \xe6\x97\xa5\xe6\x9c\xac\\\n",
         L"INFO: data dir: C:\\Spiele\\J\u00f6hn \u65e5\u672c\\\n"},
        // Bytes that are no UTF-8 (a hostile file name) still give the line.
        {"bad \xff\xfe name\n", L"INFO: bad \ufffd\ufffd name\n"},
        // Longer than any buffer on the stack.
        {long_path + "\n", L"INFO: C:\\" + std::wstring(1500, L'x') + L"\u00f6\n"},
    };
    void *handler = AddVectoredExceptionHandler(1, Catch);
    ASSERT_NE(handler, nullptr);
    for (Case const &c : cases)
        Log::Info("%s", c.message.c_str());
    RemoveVectoredExceptionHandler(handler);

    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_wide.empty())
    {
        // The system's own UTF-16 event (Windows 10 and later).
        ASSERT_EQ(g_wide.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_TRUE(g_wide[i] == cases[i].wide) << i;
    }
    else
    {
        ASSERT_EQ(g_ansi.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(g_ansi[i], Ansi(cases[i].wide)) << i;
    }
}

} // namespace
