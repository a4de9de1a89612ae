// Process entry: data directories, the application shell, the root entity,
// and the main loop until the ticker holds no entity.
//
// SDL.h renames main where SDL has an entry wrapper of its own (Windows:
// SDLmain's WinMain, which also sends standard output and error to
// stdout.txt and stderr.txt beside the program).
#include <SDL.h>

#include "application.h"
#include "base/string.h"
#include "brevandor.h"
#include "log.h"
#include "mainloop.h"
#include "platform.h"
#include "system.h"

using namespace qub;

int main(int argc, char **argv)
{
    Platform::EnsureStandardStreams();

    // Data is found next to the real executable, never relative to the
    // directory the user started the program in.
    char exe[4096];
    char *args[] = {exe, nullptr};
    bool known = Platform::ExecutablePath(exe, sizeof(exe));
    if (known)
    {
        argv = args;
        argc = 1;
    }
    else
        Log::Warn("cannot tell where this program is: no data directory beside it\n");

    {
        String projectdir = QUB_PROJECT_DIR;
        String solutiondir = QUB_SOLUTION_DIR;
        String sourcesubdir = "";
        System::Init(argc, argv, projectdir, solutiondir, sourcesubdir, known);
    }

    Application app("Brevandor", ivec2(640, 480), 60.0f, Brevandor::kSceneMode);

    new Brevandor();

    MainLoop::Run();

    return 0;
}
