/* nativemodule: a shared object that shows whether a program loaded it.
 * Its constructor, which runs on dlopen before anything could look for a
 * Lua entry point, creates the file named by QUB_NATIVE_MARK; luaopen_evil
 * is there too, for a loader that gets that far. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void Loaded(void)
{
    char const *mark = getenv("QUB_NATIVE_MARK");
    if (mark)
    {
        int fd = open(mark, O_WRONLY | O_CREAT, 0600);
        if (fd >= 0)
            close(fd);
    }
}

int luaopen_evil(void *L)
{
    (void)L;
    return 0;
}
