// The data-directory list: filled once by System::Init on the main thread
// before any other thread exists, read-only afterwards (so lock-free).
#pragma once

#include "base/array.h"
#include "base/string.h"

namespace qub
{

class System
{
public:
    static void Init(int argc, char **argv, String const &projectdir,
                     String const &solutiondir, String const &sourcesubdir);
    // One candidate path per data directory, in search order; the bare file
    // name when there is no data directory.
    static Array<String> GetPathList(String const &file);

    // For tests: forget the list, as before Init.
    static void ResetForTest();
};

} // namespace qub
