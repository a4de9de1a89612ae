// The data-directory list built by System::Init from argv values chosen
// here, its log lines, and the candidate paths of GetPathList.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

#include "logcapture.h"
#include "system.h"

using namespace qub;
using qub::test::LogCapture;

namespace
{

std::string Cwd()
{
    char buf[PATH_MAX];
    return std::string(getcwd(buf, sizeof(buf)) ? buf : ".") + "/";
}

std::vector<std::string> Candidates(char const *file)
{
    std::vector<std::string> out;
    for (String const &s : System::GetPathList(file))
        out.push_back(s.C());
    return out;
}

std::string Quoted(std::string const &s) { return "\u201c" + s + "\u201d"; }

class SystemTest : public testing::Test
{
protected:
    void SetUp() override { System::ResetForTest(); }
    void TearDown() override { System::ResetForTest(); }

    // The list as GetPathList sees it (an empty file name gives the entries).
    void Init(int argc, char const *argv0, char const *project, char const *solution,
              char const *subdir)
    {
        char *argv[] = {const_cast<char *>(argv0), nullptr};
        System::Init(argc, argc ? argv : nullptr, project, solution, subdir);
    }

    LogCapture m_log;
};

TEST_F(SystemTest, BothBuildDirectoriesGiveThreeEntries)
{
    struct Case
    {
        int argc;
        char const *argv0, *project, *solution;
        std::vector<std::string> dirs;
    } const cases[] = {
        {1, "/opt/brevandor/bin/brevandor", "/src/games/brevandor/", "/src/games/brevandor/",
         {"/opt/brevandor/bin/", "/src/games/brevandor/../../src/", "/src/games/brevandor/"}},
        // Separators are added where the settings lack them.
        {1, "./brevandor", "/p/game", "/s/sol", {"./", "/s/sol/../../src/", "/p/game/"}},
        // No separator in argv[0], or no argv at all: the working directory.
        {1, "brevandor", "/p/", "/s/", {Cwd(), "/s/../../src/", "/p/"}},
        {0, nullptr, "/p/", "/s/", {Cwd(), "/s/../../src/", "/p/"}},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.argv0 ? c.argv0 : "argc 0");
        System::ResetForTest();
        Init(c.argc, c.argv0, c.project, c.solution, "");
        EXPECT_EQ(Candidates(""), c.dirs);
    }
}

// Either setting empty: the binary directory with one "../" per source
// subdirectory level, then "src/"; then the binary directory itself.
TEST_F(SystemTest, FallbackClimbsOutOfTheSourceSubdirectory)
{
    struct Case
    {
        char const *project, *solution, *subdir, *first;
    } const cases[] = {
        {"", "", "", "/b/src/"},
        {"/p/", "", "a", "/b/src/"},
        {"", "/s/", "a/b/c", "/b/../../../src/"},
        {"", "", "a/", "/b/../src/"},     // the last '/' counts once
        {"", "", "ab", "/b/../src/"},     // the last character counts
        {"", "", "a//b", "/b/../../src/"}, // a doubled '/' counts once
        {"", "", "/a", "/b/../src/"},     // index 0 is not looked at
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.subdir);
        System::ResetForTest();
        Init(1, "/b/brevandor", c.project, c.solution, c.subdir);
        EXPECT_EQ(Candidates(""), (std::vector<std::string>{c.first, "/b/"}));
    }
}

TEST_F(SystemTest, LogsSettingsBinaryDirectoryAndEveryEntry)
{
    Init(1, "/opt/bin/brevandor", "/p/", "/s/", "x");
    std::vector<std::string> const expected = {
        "DEBUG: project dir: " + Quoted("/p/") + "\n",
        "DEBUG: solution dir: " + Quoted("/s/") + "\n",
        "DEBUG: source subdir: " + Quoted("x") + "\n",
        "DEBUG: binary dir: " + Quoted("/opt/bin/") + "\n",
        "DEBUG: data dir 1/3: " + Quoted("/opt/bin/") + "\n",
        "DEBUG: data dir 2/3: " + Quoted("/s/../../src/") + "\n",
        "DEBUG: data dir 3/3: " + Quoted("/p/") + "\n",
    };
    EXPECT_EQ(m_log.Lines(), expected);
}

TEST_F(SystemTest, PathListHasOneCandidatePerDirectoryInOrder)
{
    EXPECT_EQ(Candidates("data/font.png"), std::vector<std::string>{"data/font.png"});
    Init(1, "/opt/bin/brevandor", "/p/", "/s/", "");
    EXPECT_EQ(Candidates("data/font.png"),
              (std::vector<std::string>{"/opt/bin/data/font.png", "/s/../../src/data/font.png",
                                        "/p/data/font.png"}));
}

// A program that cannot tell where it is (no /proc) must not take its
// data from wherever the user happened to start it.
TEST_F(SystemTest, UnknownBinaryDirectoryLeavesTheWorkingDirectoryOut)
{
    char *argv[] = {const_cast<char *>("brevandor"), nullptr};
    System::Init(1, argv, "/p/", "/s/", "", false);
    EXPECT_EQ(Candidates("data/font.png"),
              (std::vector<std::string>{"/s/../../src/data/font.png", "/p/data/font.png"}));

    // An installed copy has no build directories: then nothing is searched,
    // not even the bare name.
    System::ResetForTest();
    System::Init(1, argv, "", "", "", false);
    EXPECT_EQ(Candidates("data/font.png"), std::vector<std::string>{});
    for (std::string const &line : m_log.Lines())
        EXPECT_EQ(line.find(Cwd()), std::string::npos) << line;
}

} // namespace
