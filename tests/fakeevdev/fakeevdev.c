/* fakeevdev: fake gamepads for a program run with LD_PRELOAD, on machines
 * without /dev/input. With QUB_FAKE_EVDEV_DIR=DIR in the environment,
 * "/dev/input" and the paths under it mean DIR for opendir, open (open64,
 * __open_2, __open64_2) and inotify_add_watch; without it, or for any
 * other path, every call goes straight through.
 *
 * A node opened from DIR answers the evdev ioctls from its file, which is
 * read again on every ioctl, so a test changes a pad by rewriting it (write
 * a name that does not match "event*", then rename(2) it into place: the
 * watch sees IN_MOVED_TO). read() on it drains an empty queue (-1, EAGAIN).
 * One item a line, numbers in decimal unless said otherwise:
 *
 *   name TEXT                   EVIOCGNAME (the rest of the line)
 *   phys TEXT, uniq TEXT        EVIOCGPHYS, EVIOCGUNIQ
 *   id BUS VENDOR PRODUCT VER   EVIOCGID, in hex
 *   keys CODE...                the keys it has, EVIOCGBIT(EV_KEY)
 *   abs CODE MIN MAX VALUE      an axis, EVIOCGBIT(EV_ABS) and EVIOCGABS
 *   down CODE...                the keys held now, EVIOCGKEY
 *   gone                        unplugged
 *
 * EVIOCGBIT(0) lists EV_SYN, and EV_KEY and EV_ABS when there are keys or
 * axes. A node that is gone, or whose file is removed, fails every ioctl
 * with ENODEV from then on, as an unplugged device's descriptor does: a pad
 * plugged back in is a new node, to be opened again.
 *
 * stat() is left alone, so SDL 1.2, which stats a node before opening it,
 * never sees the fake ones. Problems with a file are logged to standard
 * error as "fakeevdev: ..." lines.
 *
 * Threads: any. The table of fake descriptors is kept under a mutex; the
 * real functions are looked up once (a racing second lookup finds the
 * same pointer). */
#define _GNU_SOURCE
#undef _FORTIFY_SOURCE /* open() must stay a plain function here */

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/input.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

int __open_2(char const *path, int flags);
int __open64_2(char const *path, int flags);
ssize_t __read_chk(int fd, void *buf, size_t nbytes, size_t buflen);

/* The real functions. */

static void *Real(void **slot, char const *name)
{
    void *f = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (!f)
    {
        f = dlsym(RTLD_NEXT, name);
        __atomic_store_n(slot, f, __ATOMIC_RELEASE);
    }
    return f;
}

#define REAL(type, name)                                                                           \
    static type Real_##name(void)                                                                  \
    {                                                                                              \
        static void *slot;                                                                         \
        return (type)Real(&slot, #name);                                                           \
    }

typedef DIR *(*OpendirFn)(char const *);
typedef int (*OpenFn)(char const *, int, ...);
typedef int (*Open2Fn)(char const *, int);
typedef int (*AddWatchFn)(int, char const *, uint32_t);
typedef int (*IoctlFn)(int, unsigned long, ...);
typedef ssize_t (*ReadFn)(int, void *, size_t);
typedef ssize_t (*ReadChkFn)(int, void *, size_t, size_t);
typedef int (*CloseFn)(int);

REAL(OpendirFn, opendir)
REAL(OpenFn, open)
REAL(OpenFn, open64)
REAL(Open2Fn, __open_2)
REAL(Open2Fn, __open64_2)
REAL(AddWatchFn, inotify_add_watch)
REAL(IoctlFn, ioctl)
REAL(ReadFn, read)
REAL(ReadChkFn, __read_chk)
REAL(CloseFn, close)

static void Say(char const *format, ...)
{
    char line[PATH_MAX + 256];
    int n = snprintf(line, sizeof line, "fakeevdev: ");
    va_list args;
    va_start(args, format);
    n += vsnprintf(line + n, sizeof line - (size_t)n - 1, format, args);
    va_end(args);
    if (n > (int)sizeof line - 2)
        n = (int)sizeof line - 2;
    line[n++] = '\n';
    ssize_t unused = write(2, line, (size_t)n);
    (void)unused;
}

/* Paths. */

static char const kDevInput[] = "/dev/input";

/* The path under DIR that `path` stands for, in `out`; 0 when it is not
 * redirected. */
static int Redirect(char const *path, char *out, size_t size)
{
    static char const *dir;
    static int looked;
    if (!__atomic_load_n(&looked, __ATOMIC_ACQUIRE))
    {
        /* getenv only reads: two threads racing here find the same value. */
        char const *d = getenv("QUB_FAKE_EVDEV_DIR");
        __atomic_store_n(&dir, d && *d ? d : NULL, __ATOMIC_RELAXED);
        __atomic_store_n(&looked, 1, __ATOMIC_RELEASE);
    }
    char const *d = __atomic_load_n(&dir, __ATOMIC_RELAXED);
    size_t n = sizeof kDevInput - 1;
    if (!d || !path || strncmp(path, kDevInput, n) || (path[n] && path[n] != '/'))
        return 0;
    if (snprintf(out, size, "%s%s", d, path + n) >= (int)size)
        return 0;
    return 1;
}

/* The fake descriptors: the node's path (its file is replaced on every
 * change, so the descriptor's own file goes stale) and which file the
 * descriptor has, so that one closed behind our back (dup2 over it,
 * close_range) and reused for something else is not taken for a node. */

enum
{
    kSlots = 64
};

struct Node
{
    int m_fd; /* -1: free */
    int m_gone;
    dev_t m_dev;
    ino_t m_ino;
    char m_path[PATH_MAX];
};

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static struct Node g_nodes[kSlots] = {[0 ... kSlots - 1] = {.m_fd = -1}};
static int g_count; /* nodes in use: reads and ioctls skip the lock at 0 */

static void DropAt(int i)
{
    g_nodes[i].m_fd = -1;
    __atomic_sub_fetch(&g_count, 1, __ATOMIC_RELEASE);
}

static void AddNode(int fd, char const *path)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) || S_ISDIR(st.st_mode))
        return;
    pthread_mutex_lock(&g_lock);
    /* A number closed behind our back comes back as this node. */
    for (int i = 0; i < kSlots; ++i)
        if (g_nodes[i].m_fd == fd)
            DropAt(i);
    int added = 0;
    for (int i = 0; i < kSlots && !added; ++i)
        if (g_nodes[i].m_fd < 0)
        {
            struct Node *node = &g_nodes[i];
            node->m_fd = fd;
            node->m_gone = 0;
            node->m_dev = st.st_dev;
            node->m_ino = st.st_ino;
            snprintf(node->m_path, sizeof node->m_path, "%s", path);
            __atomic_add_fetch(&g_count, 1, __ATOMIC_RELEASE);
            added = 1;
        }
    pthread_mutex_unlock(&g_lock);
    if (!added)
        Say("more than %d nodes open; %s answers as a plain file", kSlots, path);
}

/* The slot of descriptor `fd`, with the lock held; -1 (and no lock) for a
 * descriptor that is no node. */
static int LockNode(int fd)
{
    if (fd < 0 || !__atomic_load_n(&g_count, __ATOMIC_ACQUIRE))
        return -1;
    pthread_mutex_lock(&g_lock);
    for (int i = 0; i < kSlots; ++i)
        if (g_nodes[i].m_fd == fd)
        {
            struct stat st;
            if (!fstat(fd, &st) && st.st_dev == g_nodes[i].m_dev && st.st_ino == g_nodes[i].m_ino)
                return i;
            DropAt(i);
            break;
        }
    pthread_mutex_unlock(&g_lock);
    return -1;
}

/* Node files. */

struct Device
{
    char m_name[256];
    char m_phys[256];
    char m_uniq[256];
    struct input_id m_id;
    unsigned char m_keys[KEY_CNT / 8];
    unsigned char m_down[KEY_CNT / 8];
    unsigned char m_abs[ABS_CNT / 8];
    struct input_absinfo m_info[ABS_CNT];
    int m_gone;
};

static void SetBit(unsigned char *bits, int n) { bits[n / 8] |= (unsigned char)(1 << (n % 8)); }

static int Codes(char const *path, char *list, unsigned char *bits, int count)
{
    char *end;
    for (char *p = list;; p = end)
    {
        while (*p == ' ')
            ++p;
        if (!*p)
            return 1;
        long code = strtol(p, &end, 10);
        if (end == p)
            return 0;
        if (code < 0 || code >= count)
        {
            Say("%s: code %ld out of range", path, code);
            return 0;
        }
        SetBit(bits, (int)code);
    }
}

static int ParseLine(char const *path, char *line, struct Device *dev)
{
    char *rest = strchr(line, ' ');
    if (rest)
        *rest++ = '\0';
    else
        rest = line + strlen(line);
    if (!strcmp(line, "name"))
        snprintf(dev->m_name, sizeof dev->m_name, "%s", rest);
    else if (!strcmp(line, "phys"))
        snprintf(dev->m_phys, sizeof dev->m_phys, "%s", rest);
    else if (!strcmp(line, "uniq"))
        snprintf(dev->m_uniq, sizeof dev->m_uniq, "%s", rest);
    else if (!strcmp(line, "id"))
    {
        unsigned v[4];
        if (sscanf(rest, "%x %x %x %x", &v[0], &v[1], &v[2], &v[3]) != 4)
            return 0;
        dev->m_id = (struct input_id){(__u16)v[0], (__u16)v[1], (__u16)v[2], (__u16)v[3]};
    }
    else if (!strcmp(line, "keys"))
        return Codes(path, rest, dev->m_keys, KEY_CNT);
    else if (!strcmp(line, "down"))
        return Codes(path, rest, dev->m_down, KEY_CNT);
    else if (!strcmp(line, "abs"))
    {
        int code, min, max, value;
        if (sscanf(rest, "%d %d %d %d", &code, &min, &max, &value) != 4 || code < 0 || code >= ABS_CNT)
            return 0;
        SetBit(dev->m_abs, code);
        dev->m_info[code] = (struct input_absinfo){.value = value, .minimum = min, .maximum = max};
    }
    else if (!strcmp(line, "gone"))
        dev->m_gone = 1;
    else if (line[0] && line[0] != '#')
        return 0;
    return 1;
}

/* 1 with the node's device, 0 when its file is gone or says so. */
static int ReadDevice(char const *path, struct Device *dev)
{
    memset(dev, 0, sizeof *dev);
    int fd = Real_open()(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[4096];
    size_t n = 0;
    ssize_t got;
    while (n < sizeof text - 1 && (got = Real_read()(fd, text + n, sizeof text - 1 - n)) > 0)
        n += (size_t)got;
    Real_close()(fd);
    text[n] = '\0';

    char *save = NULL;
    for (char *line = strtok_r(text, "\n", &save); line; line = strtok_r(NULL, "\n", &save))
    {
        size_t len = strlen(line);
        if (len && line[len - 1] == '\r')
            line[len - 1] = '\0';
        char copy[512];
        snprintf(copy, sizeof copy, "%s", line);
        if (!ParseLine(path, line, dev))
            Say("%s: cannot read the line \"%s\"", path, copy);
    }
    return !dev->m_gone;
}

/* The ioctls. */

static int Bits(void *arg, unsigned size, void const *bits, unsigned bytes)
{
    /* As the kernel does: as much as both hold, and how much that was. */
    unsigned n = size < bytes ? size : bytes;
    memcpy(arg, bits, n);
    return (int)n;
}

static int Text(void *arg, unsigned size, char const *text)
{
    if (!text[0])
    {
        errno = ENOENT;
        return -1;
    }
    unsigned n = (unsigned)strlen(text) + 1;
    if (n > size)
        n = size;
    memcpy(arg, text, n);
    return (int)n;
}

static int Answer(struct Device const *dev, unsigned long request, void *arg)
{
    unsigned nr = _IOC_NR(request), size = _IOC_SIZE(request);
    if (_IOC_TYPE(request) != 'E')
    {
        errno = ENOTTY;
        return -1;
    }
    if (request == EVIOCGVERSION)
    {
        *(int *)arg = EV_VERSION;
        return 0;
    }
    if (request == EVIOCGID)
    {
        *(struct input_id *)arg = dev->m_id;
        return 0;
    }
    if (request == EVIOCGRAB)
        return 0;
    if (_IOC_DIR(request) != _IOC_READ)
    {
        errno = EINVAL;
        return -1;
    }
    /* Bitmaps of the events the node never sends: all clear. */
    static unsigned char const none[KEY_CNT / 8];
    switch (nr)
    {
    case _IOC_NR(EVIOCGNAME(0)):
        return Text(arg, size, dev->m_name);
    case _IOC_NR(EVIOCGPHYS(0)):
        return Text(arg, size, dev->m_phys);
    case _IOC_NR(EVIOCGUNIQ(0)):
        return Text(arg, size, dev->m_uniq);
    case _IOC_NR(EVIOCGPROP(0)):
        return Bits(arg, size, none, INPUT_PROP_CNT / 8);
    case _IOC_NR(EVIOCGKEY(0)):
        return Bits(arg, size, dev->m_down, sizeof dev->m_down);
    case _IOC_NR(EVIOCGLED(0)):
        return Bits(arg, size, none, LED_CNT / 8);
    case _IOC_NR(EVIOCGSND(0)):
        return Bits(arg, size, none, SND_CNT / 8);
    case _IOC_NR(EVIOCGSW(0)):
        return Bits(arg, size, none, SW_CNT / 8);
    case _IOC_NR(EVIOCGBIT(0, 0)):
    {
        unsigned char types[EV_CNT / 8] = {0};
        SetBit(types, EV_SYN);
        for (unsigned i = 0; i < sizeof dev->m_keys; ++i)
            if (dev->m_keys[i])
                SetBit(types, EV_KEY);
        for (unsigned i = 0; i < sizeof dev->m_abs; ++i)
            if (dev->m_abs[i])
                SetBit(types, EV_ABS);
        return Bits(arg, size, types, sizeof types);
    }
    case _IOC_NR(EVIOCGBIT(EV_KEY, 0)):
        return Bits(arg, size, dev->m_keys, sizeof dev->m_keys);
    case _IOC_NR(EVIOCGBIT(EV_ABS, 0)):
        return Bits(arg, size, dev->m_abs, sizeof dev->m_abs);
    }
    if (nr > _IOC_NR(EVIOCGBIT(0, 0)) && nr < _IOC_NR(EVIOCGBIT(EV_MAX + 1, 0)))
        return Bits(arg, size, none, sizeof none);
    if (nr >= _IOC_NR(EVIOCGABS(0)) && nr < _IOC_NR(EVIOCGABS(ABS_CNT)))
    {
        struct input_absinfo info = dev->m_info[nr - _IOC_NR(EVIOCGABS(0))];
        memcpy(arg, &info, size < sizeof info ? size : sizeof info);
        return 0;
    }
    errno = EINVAL;
    return -1;
}

/* The calls. */

DIR *opendir(char const *path)
{
    char fake[PATH_MAX];
    return Real_opendir()(Redirect(path, fake, sizeof fake) ? fake : path);
}

static int Opened(int fd, int redirected, char const *fake)
{
    if (redirected)
    {
        int saved = errno;
        AddNode(fd, fake);
        errno = saved;
    }
    return fd;
}

/* The mode is there only when the flags ask for one. */
#define MODE(flags, mode)                                                                          \
    do                                                                                             \
    {                                                                                              \
        if (__OPEN_NEEDS_MODE(flags))                                                              \
        {                                                                                          \
            va_list args;                                                                          \
            va_start(args, flags);                                                                 \
            mode = va_arg(args, int);                                                              \
            va_end(args);                                                                          \
        }                                                                                          \
    } while (0)

int open(char const *path, int flags, ...)
{
    int mode = 0;
    MODE(flags, mode);
    char fake[PATH_MAX];
    int r = Redirect(path, fake, sizeof fake);
    return Opened(Real_open()(r ? fake : path, flags, mode), r, fake);
}

int open64(char const *path, int flags, ...)
{
    int mode = 0;
    MODE(flags, mode);
    char fake[PATH_MAX];
    int r = Redirect(path, fake, sizeof fake);
    return Opened(Real_open64()(r ? fake : path, flags, mode), r, fake);
}

int __open_2(char const *path, int flags)
{
    char fake[PATH_MAX];
    int r = Redirect(path, fake, sizeof fake);
    return Opened(Real___open_2()(r ? fake : path, flags), r, fake);
}

int __open64_2(char const *path, int flags)
{
    char fake[PATH_MAX];
    int r = Redirect(path, fake, sizeof fake);
    return Opened(Real___open64_2()(r ? fake : path, flags), r, fake);
}

int inotify_add_watch(int fd, char const *path, uint32_t mask)
{
    char fake[PATH_MAX];
    return Real_inotify_add_watch()(fd, Redirect(path, fake, sizeof fake) ? fake : path, mask);
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);

    int i = LockNode(fd);
    if (i < 0)
        return Real_ioctl()(fd, request, arg);
    struct Device dev;
    int r;
    if (!g_nodes[i].m_gone && !ReadDevice(g_nodes[i].m_path, &dev))
        g_nodes[i].m_gone = 1;
    if (g_nodes[i].m_gone)
    {
        errno = ENODEV;
        r = -1;
    }
    else
        r = Answer(&dev, request, arg);
    int saved = errno;
    pthread_mutex_unlock(&g_lock);
    errno = saved;
    return r;
}

static ssize_t NodeRead(int i)
{
    errno = g_nodes[i].m_gone ? ENODEV : EAGAIN;
    pthread_mutex_unlock(&g_lock);
    return -1;
}

ssize_t read(int fd, void *buf, size_t nbytes)
{
    int i = LockNode(fd);
    return i < 0 ? Real_read()(fd, buf, nbytes) : NodeRead(i);
}

ssize_t __read_chk(int fd, void *buf, size_t nbytes, size_t buflen)
{
    int i = LockNode(fd);
    return i < 0 ? Real___read_chk()(fd, buf, nbytes, buflen) : NodeRead(i);
}

int close(int fd)
{
    int i = LockNode(fd);
    if (i >= 0)
    {
        DropAt(i);
        pthread_mutex_unlock(&g_lock);
    }
    return Real_close()(fd);
}
