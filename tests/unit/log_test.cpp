// Log lines, the real standard-error sink under concurrent writers, and the
// assertion reports.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/assert.h"
#include "log.h"
#include "logcapture.h"

using namespace qub;
using qub::test::LogCapture;

namespace
{

TEST(LogTest, EveryLineStartsWithItsLevelName)
{
    // Must exist before the first log call, as Lines() is expected to hold all five lines in
    // order, each with its newline.
    LogCapture log;
    Log::Debug("d %d\n", 1);
    Log::Info("i %s\n", "two");
    Log::Warn("w\n");
    Log::Error("e %c\n", '4');
    std::string const big(5000, 'x'); // longer than any fixed buffer would be
    Log::Debug("%s\n", big.c_str());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"DEBUG: d 1\n", "INFO: i two\n", "WARN: w\n",
                                                     "ERROR: e 4\n", "DEBUG: " + big + "\n"}));
}

// One rule for every line: it ends with exactly the newline its message
// supplies, or one added; nothing else in it is a control character.
TEST(LogTest, ALineIsEndedOnceAndCarriesNoControlCharacters)
{
    struct Case
    {
        char const *message, *line;
    } const cases[] = {
        {"no newline", "WARN: no newline\n"},
        {"its own\n", "WARN: its own\n"},
        {"a report and a blank line\n\n", "WARN: a report and a blank line\n\n"},
        {"", "WARN: \n"},
        {"a\nDEBUG: forged line\n", "WARN: a\\nDEBUG: forged line\n"},
        {"\x1b]0;title\x07\x1b[2J", "WARN: \\x1b]0;title\\x07\\x1b[2J\n"},
        {"tab\there\r", "WARN: tab\\there\\r\n"},
        {"\x01 and \x7f", "WARN: \\x01 and \\x7f\n"},
        // A C1 control in UTF-8 (CSI) goes, UTF-8 text stays.
        {"C1 \xc2\x9b" "2J, text \xe2\x80\x9cquoted\xe2\x80\x9d \xc3\xa9",
         "WARN: C1 \\u009b2J, text \xe2\x80\x9cquoted\xe2\x80\x9d \xc3\xa9\n"},
        {"C:\\games\\brevandor", "WARN: C:\\games\\brevandor\n"},
    };
    LogCapture log;
    for (Case const &c : cases)
        Log::Warn("%s", c.message);
    std::vector<std::string> want;
    for (Case const &c : cases)
        want.push_back(c.line);
    EXPECT_EQ(log.Lines(), want);
}

// Lines from two threads on the real sink: each arrives whole on stderr.
TEST(LogTest, ConcurrentLinesOnStandardErrorNeverMix)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int saved = dup(STDERR_FILENO);
    std::string received;
    // Has to drain the pipe while the writers run: they produce over a megabyte, more than a pipe
    // normally holds, so without a reader they would block and the joins would never return.
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof(buf))) > 0)
            received.append(buf, (size_t)n);
    });
    dup2(fds[1], STDERR_FILENO);
    // Standard error is now the only write end. Were this one left open, the reader would never
    // see end of file.
    close(fds[1]);

    constexpr int kLines = 2000;
    auto writer = [](char c) {
        std::string const body(300, c);
        for (int i = 0; i < kLines; ++i)
            Log::Warn("%s %d\n", body.c_str(), i);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();

    dup2(saved, STDERR_FILENO); // closes the pipe's last write end
    close(saved);
    // The reader appends to `received` without a lock, so it must finish before the string is
    // parsed and before its descriptor is closed.
    reader.join();
    close(fds[0]);

    // Next expected counter per writer letter, starting from 0. The two writers may interleave
    // freely, but each one's lines must arrive in order.
    std::map<char, int> next;
    size_t pos = 0, lines = 0;
    while (pos < received.size())
    {
        size_t end = received.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        std::string line = received.substr(pos, end - pos);
        pos = end + 1;
        ++lines;
        // The shortest valid line is 308 characters: 6 for "WARN: ", 300 letters, a space and one
        // digit. This also makes the index 6 below valid.
        ASSERT_GT(line.size(), 307u) << line.substr(0, 80);
        char c = line[6];
        ASSERT_EQ(line, "WARN: " + std::string(300, c) + " " + std::to_string(next[c]));
        ++next[c];
    }
    EXPECT_EQ(lines, 2u * kLines);
}

// Only a whole directory called src counts, so "mysrc/" leaves the path uncut. Only the file's
// extension is dropped, so the dot in "a.b/" stays.
TEST(AssertTest, SourceNameIsThePathUnderSrcWithoutExtension)
{
    struct Case
    {
        char const *path, *name;
    } const cases[] = {
        {"/work/main/src/base/array.h", "base/array"},
        {"/work/main/src/ticker.cpp", "ticker"},
        {"/home/me/src/brevandor/src/math/vector.cpp", "math/vector"}, // the last src/
        {"/x/mysrc/scene.cpp", "/x/mysrc/scene"},                       // no src/ directory
        {"/x/src/a.b/image.cpp", "a.b/image"},
    };
    for (Case const &c : cases)
    {
        char buf[256];
        EXPECT_STREQ(SourceName(c.path, buf, sizeof(buf)), c.name) << c.path;
    }
}

// Fails for n up to 2, otherwise returns n. kCheckLine finds the assertion by its distance in
// lines, so adding or removing lines between the two breaks the expected report.
int FailingCheck(int n)
{
    QUB_ASSERT(n > 2);
    return n;
}
int const kCheckLine = __LINE__ - 3;

// kFatalLine must stay directly below this function, as it subtracts one from its own line.
void FatalReport(int n) { QUB_FATAL("still %i things\n\n", n); }
int const kFatalLine = __LINE__ - 1;

// Builds the expected name with SourceName itself, so the reports match wherever the sources were
// built.
std::string ThisFile()
{
    char buf[512];
    return SourceName(__FILE__, buf, sizeof(buf));
}

// The report, a debugger break only when one is attached (a bare SIGTRAP
// would end the process first), then abort.
TEST(AssertDeathTest, ReportThenAbort)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Exactly = testing::Matcher<std::string const &>;
    // Exactly compares the child's whole error output, not a pattern, so any extra line fails. The
    // report quotes the condition as written, "n > 2", not the value 1.
    EXPECT_EXIT(FailingCheck(1), testing::KilledBySignal(SIGABRT),
                Exactly("ERROR: assertion at " + ThisFile() + ":" + std::to_string(kCheckLine) +
                        ": n > 2\n"));
    // Both newlines of the message must come through unchanged, with none added.
    EXPECT_EXIT(FatalReport(3), testing::KilledBySignal(SIGABRT),
                Exactly("ERROR: assertion at " + ThisFile() + ":" + std::to_string(kFatalLine) +
                        ": still 3 things\n\n"));
    EXPECT_EQ(FailingCheck(3), 3);
}

} // namespace
