/*
 * Builds an ordered list of data directories at start-up and turns a file name into one candidate
 * path per directory. Init appends to the shared list that GetPathList reads, so it has to run
 * first; a second Init without ResetForTest adds to what is there. Whether a candidate exists is
 * not checked here.
 */
#include "system.h"

#include <climits>
#include <unistd.h>

#include "log.h"
#include "platform.h"
#include "statics.h"

namespace qub
{

namespace
{

Array<String> g_pathlist QUB_STATIC_INIT(QUB_INIT_PATHLIST);
// Set when the program could not tell where it is: then a data file is
// looked for nowhere rather than in the working directory.
bool g_nobinarydir = false;

char const kSep = Platform::PathSeparator();

String WithSep(String s)
{
    // An empty string stays empty: a lone separator would name the root directory.
    if (s.Count() && s.Last() != kSep)
        s += kSep;
    return s;
}

} // namespace

void System::Init(int argc, char **argv, String const &projectdir,
                  String const &solutiondir, String const &sourcesubdir, bool binaryknown)
{
    Log::Debug("project dir: \u201c%s\u201d\n", projectdir.C());
    Log::Debug("solution dir: \u201c%s\u201d\n", solutiondir.C());
    Log::Debug("source subdir: \u201c%s\u201d\n", sourcesubdir.C());

    String binarydir = ".";
    char cwd[PATH_MAX];
    if (!binaryknown)
        binarydir = "";
    else if (getcwd(cwd, sizeof(cwd)))
        binarydir = cwd;
    if (binarydir.Count())
        binarydir += kSep;
    g_nobinarydir = !binaryknown;
    if (binaryknown && argc > 0 && argv[0])
    {
        String arg0 = argv[0];
        int last = arg0.LastIndexOf(kSep);
        // An argv[0] of bin/game gives bin/, separator kept; a bare name leaves the working
        // directory in place.
        if (last >= 0)
            binarydir = arg0.Sub(0, last + 1);
    }

    if (projectdir.Count() && solutiondir.Count())
    {
        if (binaryknown)
            g_pathlist.Push(WithSep(binarydir));
        g_pathlist.Push(WithSep(solutiondir) + "../../src/");
        g_pathlist.Push(WithSep(projectdir));
    }
    else if (binaryknown)
    {
        String first = WithSep(binarydir);
        int n = sourcesubdir.Count();
        // Climbs one level per component: src/app gets one ../ at its slash and one at its last
        // character; a trailing slash is not counted twice.
        for (int i = 1; i < n; ++i)
        {
            bool added = false;
            if (sourcesubdir[i] == kSep && sourcesubdir[i - 1] != kSep)
            {
                first += "../";
                added = true;
            }
            if (i == n - 1 && !added)
                first += "../";
        }
        first += "src/";
        g_pathlist.Push(first);
        g_pathlist.Push(binarydir);
    }

    Log::Debug("binary dir: \u201c%s\u201d\n", binarydir.C());
    for (int i = 0; i < g_pathlist.Count(); ++i)
        Log::Debug("data dir %d/%d: \u201c%s\u201d\n", i + 1, g_pathlist.Count(), g_pathlist[i].C());
}

Array<String> System::GetPathList(String const &file)
{
    Array<String> ret;
    for (String const &dir : g_pathlist)
        ret.Push(dir + file);
    // With no directories the bare name is tried, unless the binary's location is unknown: the
    // caller then gets an empty array.
    if (!ret.Count() && !g_nobinarydir)
        ret.Push(file);
    return ret;
}

void System::ResetForTest()
{
    g_pathlist.Clear();
    g_nobinarydir = false;
}

} // namespace qub
