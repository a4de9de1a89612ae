/* calltrace: what a program asks of SDL, SDL_mixer and GL, for a program
 * run with LD_PRELOAD. With QUB_CALL_TRACE=FILE in the environment, these
 * calls are passed on unchanged and noted in FILE, one line each:
 *
 *   SDL_Init FLAGS                        every call, flags in hex
 *   SDL_GL_SetAttribute ATTR VALUE        every call
 *   SDL_SetVideoMode W H BPP FLAGS        every call, flags in hex
 *   Mix_OpenAudio FREQ FORMAT CH CHUNK    every call, format in hex
 *   depth bits N                          GL_DEPTH_BITS at the first glClear
 *   glClear MASK                          each mask once, in hex
 *   glDrawArrays MODE COUNT               each pair once
 *   glDrawElements MODE COUNT             each pair once
 *   glShaderSource LENGTH CRC             every call: the stage text's
 *                                         length and CRC-32, in hex
 *
 * Numbers are decimal unless said otherwise. glShaderSource is reached
 * through glXGetProcAddress(ARB), as GLEW asks for it. Without the
 * variable every call goes straight through.
 *
 * Threads: any; each line is one write(2) under a mutex. */
#define _GNU_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef unsigned int GLenum;
typedef unsigned int GLbitfield;
typedef unsigned int GLuint;
typedef int GLint;
typedef int GLsizei;
typedef char GLchar;
typedef unsigned char GLubyte;
#define GL_DEPTH_BITS 0x0D56

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static int g_fd = -2;

static void *Real(char const *name)
{
    void *f = dlsym(RTLD_NEXT, name);
    if (!f)
    {
        fprintf(stderr, "calltrace: no %s to pass on to\n", name);
        abort();
    }
    return f;
}

/* Under the lock. */
static int Out(void)
{
    if (g_fd == -2)
    {
        char const *path = getenv("QUB_CALL_TRACE");
        g_fd = path && *path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    return g_fd;
}

static void Note(char const *fmt, ...) __attribute__((format(printf, 1, 2)));
static void Note(char const *fmt, ...)
{
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line - 1, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (n > (int)sizeof line - 2)
        n = (int)sizeof line - 2;
    line[n++] = '\n';
    pthread_mutex_lock(&g_lock);
    int fd = Out();
    if (fd >= 0 && write(fd, line, (size_t)n) != n)
        fprintf(stderr, "calltrace: cannot write the trace\n");
    pthread_mutex_unlock(&g_lock);
}

/* Whether (a, b) is new; a few hundred pairs are kept, later ones always
 * count as seen. Under no lock: the GL calls come from one thread. */
static int First(uint64_t *seen, int *count, int size, uint64_t key)
{
    for (int i = 0; i < *count; ++i)
        if (seen[i] == key)
            return 0;
    if (*count == size)
        return 0;
    seen[(*count)++] = key;
    return 1;
}

/* CRC-32 (IEEE 802.3) carried on over n more bytes: start from all ones,
 * and invert at the end. */
static uint32_t CrcOn(uint32_t crc, char const *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= (unsigned char)p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

/* SDL 1.2 and SDL_mixer. */

int SDL_Init(uint32_t flags)
{
    static int (*real)(uint32_t);
    if (!real)
        real = (int (*)(uint32_t))Real("SDL_Init");
    Note("SDL_Init 0x%x", flags);
    return real(flags);
}

int SDL_GL_SetAttribute(int attr, int value)
{
    static int (*real)(int, int);
    if (!real)
        real = (int (*)(int, int))Real("SDL_GL_SetAttribute");
    Note("SDL_GL_SetAttribute %d %d", attr, value);
    return real(attr, value);
}

void *SDL_SetVideoMode(int width, int height, int bpp, uint32_t flags)
{
    static void *(*real)(int, int, int, uint32_t);
    if (!real)
        real = (void *(*)(int, int, int, uint32_t))Real("SDL_SetVideoMode");
    Note("SDL_SetVideoMode %d %d %d 0x%x", width, height, bpp, flags);
    return real(width, height, bpp, flags);
}

int Mix_OpenAudio(int frequency, uint16_t format, int channels, int chunksize)
{
    static int (*real)(int, uint16_t, int, int);
    if (!real)
        real = (int (*)(int, uint16_t, int, int))Real("Mix_OpenAudio");
    Note("Mix_OpenAudio %d 0x%x %d %d", frequency, (unsigned)format, channels, chunksize);
    return real(frequency, format, channels, chunksize);
}

/* GL. */

void glClear(GLbitfield mask)
{
    static void (*real)(GLbitfield);
    static uint64_t seen[16];
    static int count, asked;
    if (!real)
        real = (void (*)(GLbitfield))Real("glClear");
    if (!asked)
    {
        GLint bits = -1;
        ((void (*)(GLenum, GLint *))Real("glGetIntegerv"))(GL_DEPTH_BITS, &bits);
        Note("depth bits %d", (int)bits);
        asked = 1;
    }
    if (First(seen, &count, 16, mask))
        Note("glClear 0x%x", mask);
    real(mask);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei n)
{
    static void (*real)(GLenum, GLint, GLsizei);
    static uint64_t seen[512];
    static int count;
    if (!real)
        real = (void (*)(GLenum, GLint, GLsizei))Real("glDrawArrays");
    if (First(seen, &count, 512, (uint64_t)mode << 32 | (uint32_t)n))
        Note("glDrawArrays %u %d", mode, (int)n);
    real(mode, first, n);
}

void glDrawElements(GLenum mode, GLsizei n, GLenum type, void const *indices)
{
    static void (*real)(GLenum, GLsizei, GLenum, void const *);
    static uint64_t seen[512];
    static int count;
    if (!real)
        real = (void (*)(GLenum, GLsizei, GLenum, void const *))Real("glDrawElements");
    if (First(seen, &count, 512, (uint64_t)mode << 32 | (uint32_t)n))
        Note("glDrawElements %u %d", mode, (int)n);
    real(mode, n, type, indices);
}

typedef void (*ShaderSourceFn)(GLuint, GLsizei, GLchar const *const *, GLint const *);
static ShaderSourceFn g_shader_source;

static void TraceShaderSource(GLuint shader, GLsizei n, GLchar const *const *strings, GLint const *lengths)
{
    size_t total = 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (GLsizei i = 0; i < n; ++i)
    {
        size_t len = lengths && lengths[i] >= 0 ? (size_t)lengths[i] : strlen(strings[i]);
        crc = CrcOn(crc, strings[i], len); /* of the strings joined */
        total += len;
    }
    Note("glShaderSource %zu 0x%08x", total, ~crc);
    g_shader_source(shader, n, strings, lengths);
}

typedef void (*AnyFn)(void);

static AnyFn Wrap(char const *name, AnyFn real)
{
    if (real && (!strcmp(name, "glShaderSource") || !strcmp(name, "glShaderSourceARB")))
    {
        g_shader_source = (ShaderSourceFn)real;
        return (AnyFn)TraceShaderSource;
    }
    return real;
}

AnyFn glXGetProcAddressARB(GLubyte const *name)
{
    static AnyFn (*real)(GLubyte const *);
    if (!real)
        real = (AnyFn(*)(GLubyte const *))Real("glXGetProcAddressARB");
    return Wrap((char const *)name, real(name));
}

AnyFn glXGetProcAddress(GLubyte const *name)
{
    static AnyFn (*real)(GLubyte const *);
    if (!real)
        real = (AnyFn(*)(GLubyte const *))Real("glXGetProcAddress");
    return Wrap((char const *)name, real(name));
}
