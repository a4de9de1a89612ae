// What the POSIX platforms (Linux, the browser) share behind the seam:
// CLOCK_MONOTONIC in nanoseconds, one write(2) on standard error per log
// line, a file's size by fstat, and POSIX semaphores. Each platform's own
// file has the rest.
#include "platform.h"
#include "platform_native.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qub::Platform
{

int64_t NativeCounter()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// One write(2) per line keeps lines whole: stderr on a pipe or terminal
// takes writes under PIPE_BUF atomically, and longer ones are at least not
// split by stdio buffering.
void NativeOutput(char const *line)
{
    size_t len = strlen(line), done = 0;
    while (done < len)
    {
        ssize_t n = write(STDERR_FILENO, line + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
}

FILE *OpenRegularFile(char const *path, int flags, bool binary, OpenError *why, int *error)
{
    int fd;
    do
        fd = open(path, O_RDONLY | O_CLOEXEC | flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        *error = errno;
        *why = errno == ENOENT || errno == ENOTDIR ? OpenError::NotFound : OpenError::Failed;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0)
    {
        *error = errno;
        *why = OpenError::Failed;
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode))
    {
        *why = OpenError::NotRegular;
        close(fd);
        return nullptr;
    }
    if (flags & O_NONBLOCK)
    {
        int now = fcntl(fd, F_GETFL);
        if (now >= 0)
            fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    }
    // POSIX streams do not translate line ends: both modes read the bytes.
    FILE *f = fdopen(fd, binary ? "rb" : "r");
    if (!f)
    {
        *error = errno;
        *why = OpenError::Failed;
        close(fd);
    }
    return f;
}

long long FileSize(FILE *f)
{
    struct stat st;
    return fstat(fileno(f), &st) == 0 ? (long long)st.st_size : -1;
}

static_assert(sizeof(sem_t) <= sizeof(Semaphore) && alignof(sem_t) <= 16);

Semaphore::Semaphore(int initial)
{
    sem_init(new (m_storage) sem_t, 0, (unsigned)initial);
}

Semaphore::~Semaphore() { sem_destroy((sem_t *)(void *)m_storage); }

void Semaphore::Acquire()
{
    while (sem_wait((sem_t *)(void *)m_storage) != 0 && errno == EINTR)
    {
    }
}

void Semaphore::Release() { sem_post((sem_t *)(void *)m_storage); }

} // namespace qub::Platform
