// Process entry: data directories, the application shell, the root entity,
// and the main loop until the ticker holds no entity. entrypoint.h lets the
// window system's entry wrapper take over the process entry where it has
// one (Windows).
#include "application.h"
#include "base/string.h"
#include "brevandor.h"
#include "log.h"
#include "mainloop.h"
#include "platform.h"
#include "system.h"
#include "entrypoint.h"

using namespace qub;

// The game draws on the flat path. A test build of this same program may
// pick the other path (-DQUB_SCENE_MODE=Depth) to show it in the real game.
#ifdef QUB_SCENE_MODE
constexpr SceneMode kSceneMode = SceneMode::QUB_SCENE_MODE;
#else
constexpr SceneMode kSceneMode = Brevandor::kSceneMode;
#endif

int main(int argc, char **argv)
{
    Platform::EnsureStandardStreams();
    Platform::TakeProcessSignals();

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

    Application app("Brevandor", ivec2(640, 480), 60.0f, kSceneMode);

    new Brevandor();

    MainLoop::Run();

    return 0;
}
