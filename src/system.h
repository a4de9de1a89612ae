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
    // `binaryknown` false: the caller could not tell where the program is.
    // The binary directory is then left out (with the directories made from
    // it) instead of being taken from the working directory.
    static void Init(int argc, char **argv, String const &projectdir,
                     String const &solutiondir, String const &sourcesubdir, bool binaryknown = true);
    // One candidate path per data directory, in search order; the bare file
    // name when there is no data directory, none when the binary directory
    // was unknown.
    static Array<String> GetPathList(String const &file);

    // For tests: forget the list, as before Init.
    static void ResetForTest();
};

} // namespace qub
