// Process entry: data directories, the application shell, the root entity,
// and the main loop until the ticker holds no entity.
#include <SDL.h>
#include <climits>
#include <unistd.h>

#include "application.h"
#include "base/string.h"
#include "brevandor.h"
#include "system.h"
#include "ticker.h"

using namespace qub;

int main(int argc, char **argv)
{
    // Data is found next to the real executable, never relative to the
    // directory the user started the program in.
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    char *args[] = {exe, nullptr};
    if (n > 0)
    {
        exe[n] = '\0';
        argv = args;
        argc = 1;
    }

    {
        String projectdir = QUB_PROJECT_DIR;
        String solutiondir = QUB_SOLUTION_DIR;
        String sourcesubdir = "";
        System::Init(argc, argv, projectdir, solutiondir, sourcesubdir);
    }

    Application app("Brevandor", ivec2(640, 480), 60.0f);

    new Brevandor();

    while (!Ticker::Finished())
    {
        Ticker::TickFrame();
        SDL_GL_SwapBuffers();
    }

    return 0;
}
