/*
 * Collects the lines sent to the platform's output sink in one process-wide list behind a mutex;
 * the readers return copies or counts. Because that state is shared, a new capture empties the
 * list and destroying one removes the sink, so captures must not overlap.
 */
#include "logcapture.h"

#include <algorithm>
#include <mutex>
#include <unistd.h>
#include <cstring>

#include "platform.h"

namespace qub::test
{

namespace
{

std::mutex g_mutex;
std::vector<std::string> g_lines;
bool g_echo = false;

void Sink(char const *line)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.emplace_back(line);
    // Still under the lock, so echoed lines from several threads keep the order of the list.
    if (g_echo)
        (void)!write(STDERR_FILENO, line, strlen(line));
}

} // namespace

LogCapture::LogCapture(bool echo)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.clear();
    g_echo = echo;
    Platform::SetOutputSink(Sink);
}

LogCapture::~LogCapture() { Platform::SetOutputSink(nullptr); }

std::vector<std::string> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lines;
}

int LogCapture::Count(std::string const &line) const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return (int)std::count(g_lines.begin(), g_lines.end(), line);
}

std::string LogCapture::Text() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string text;
    for (std::string const &line : g_lines)
        text += line;
    return text;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.clear();
}

} // namespace qub::test
