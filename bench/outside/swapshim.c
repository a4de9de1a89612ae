/* Loaded into a game with LD_PRELOAD, this stands in front of SDL 1.2's
 * SDL_GL_SwapBuffers and times every buffer swap from outside the game's
 * own code: one line per swap to the file named by QUB_SWAPLOG,
 *
 *     swap ENTER LEAVE SHIPX SHIPPIXELS
 *
 * with the CLOCK_MONOTONIC nanoseconds at which the call came in and at
 * which the real swap returned (the frame is shown then). While the file
 * named by QUB_SWAPSHIP exists, the frame about to be shown is first read
 * back (glReadPixels of the back buffer) and the ship found in it: the mean
 * x in pixels of the ship's two hull colours, and how many pixels have
 * them (0 and -1 when not read). Reading costs the same in every build
 * measured, and only while asked for. The calls of start-up it passes
 * through (SDL_Init, SDL_SetVideoMode, glewInit, Mix_OpenAudio,
 * lua_newstate) leave "mark NAME ENTER LEAVE" lines.
 *
 * The game is not changed: the figures are the screen's, whatever the
 * game's own code says. Not shipped; bench/outside/outside.cpp drives it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define GL_BACK 0x0405
#define GL_READ_BUFFER 0x0C02
#define GL_VIEWPORT 0x0BA2
#define GL_PACK_ALIGNMENT 0x0D05
#define GL_RGBA 0x1908
#define GL_UNSIGNED_BYTE 0x1401

typedef void (*SwapFn)(void);
typedef void (*ReadPixelsFn)(int, int, int, int, unsigned, unsigned, void *);
typedef void (*GetIntegervFn)(unsigned, int *);
typedef void (*UIntFn)(unsigned);
typedef void (*PixelStoreiFn)(unsigned, int);

static int64_t Now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

/* The ship's hull: two greys of its sheet that nothing else on the field
 * has. */
static int IsHull(unsigned char const *p)
{
    return (p[0] == 141 && p[1] == 151 && p[2] == 179) || (p[0] == 201 && p[1] == 211 && p[2] == 234);
}

static void FindShip(double *x, int *count)
{
    static ReadPixelsFn readpixels;
    static GetIntegervFn getintegerv;
    static UIntFn readbuffer;
    static PixelStoreiFn pixelstorei;
    static unsigned char *pixels;
    static size_t size;
    if (!readpixels)
    {
        readpixels = (ReadPixelsFn)dlsym(RTLD_DEFAULT, "glReadPixels");
        getintegerv = (GetIntegervFn)dlsym(RTLD_DEFAULT, "glGetIntegerv");
        readbuffer = (UIntFn)dlsym(RTLD_DEFAULT, "glReadBuffer");
        pixelstorei = (PixelStoreiFn)dlsym(RTLD_DEFAULT, "glPixelStorei");
    }
    *x = 0.0;
    *count = -1;
    if (!readpixels || !getintegerv || !readbuffer || !pixelstorei)
        return;
    int viewport[4], oldread = GL_BACK, oldalign = 4;
    getintegerv(GL_VIEWPORT, viewport);
    int w = viewport[2], h = viewport[3];
    if (w <= 0 || h <= 0)
        return;
    if (size < (size_t)w * h * 4)
    {
        free(pixels);
        size = (size_t)w * h * 4;
        pixels = malloc(size);
        if (!pixels)
        {
            size = 0;
            return;
        }
    }
    /* Only the rows the ship was last seen in, and a margin, once it was
     * found: a band costs a tenth of the frame. */
    static int band0, band1;
    int y0 = 0, rows = h;
    if (band1 > band0 && band1 <= h)
        y0 = band0, rows = band1 - band0;
    getintegerv(GL_READ_BUFFER, &oldread);
    getintegerv(GL_PACK_ALIGNMENT, &oldalign);
    readbuffer(GL_BACK);
    pixelstorei(GL_PACK_ALIGNMENT, 4);
    readpixels(viewport[0], viewport[1] + y0, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    readbuffer((unsigned)oldread);
    pixelstorei(GL_PACK_ALIGNMENT, oldalign);
    double sum = 0.0;
    int n = 0, top = -1, bottom = -1;
    for (int i = 0; i < w * rows; ++i)
        if (IsHull(pixels + 4 * i))
        {
            sum += i % w;
            ++n;
            bottom = bottom < 0 ? i / w : bottom;
            top = i / w;
        }
    *count = n;
    *x = n ? sum / n : 0.0;
    band0 = band1 = 0;
    if (n > 50)
    {
        band0 = y0 + bottom - 24 > 0 ? y0 + bottom - 24 : 0;
        band1 = y0 + top + 24 < h ? y0 + top + 24 : h;
    }
}

static int g_log = -2;
static char const *g_flag;

static void OpenLog(void)
{
    if (g_log != -2)
        return;
    char const *path = getenv("QUB_SWAPLOG");
    g_log = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    g_flag = getenv("QUB_SWAPSHIP");
}

static void Line(char const *line, int n)
{
    if (g_log >= 0 && n > 0 && write(g_log, line, (size_t)n) < 0)
    {
        /* The driver went away: nothing to tell it any more. */
    }
}

/* Start-up, step by step: each of these calls of the game's start-up
 * passes through here and leaves "mark NAME ENTER LEAVE". */
static void Mark(char const *name, int64_t enter, int64_t leave)
{
    OpenLog();
    char line[128];
    Line(line, snprintf(line, sizeof(line), "mark %s %lld %lld\n", name, (long long)enter, (long long)leave));
}

#define QUB_MARKED(ret, name, params, args)                          \
    ret name params                                                  \
    {                                                                \
        static ret(*real) params;                                    \
        if (!real)                                                   \
            *(void **)&real = dlsym(RTLD_NEXT, #name);               \
        int64_t enter = Now();                                       \
        ret result = real args;                                      \
        Mark(#name, enter, Now());                                   \
        return result;                                               \
    }

typedef struct SDL_Surface SDL_Surface;
typedef struct lua_State lua_State;
QUB_MARKED(int, SDL_Init, (unsigned flags), (flags))
QUB_MARKED(SDL_Surface *, SDL_SetVideoMode, (int w, int h, int bpp, unsigned flags), (w, h, bpp, flags))
QUB_MARKED(unsigned, glewInit, (void), ())
QUB_MARKED(int, Mix_OpenAudio, (int rate, unsigned short format, int channels, int chunk),
           (rate, format, channels, chunk))
QUB_MARKED(lua_State *, lua_newstate, (void *alloc, void *ud), (alloc, ud))

void SDL_GL_SwapBuffers(void)
{
    static SwapFn real;
    if (!real)
        real = (SwapFn)dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    OpenLog();
    int64_t enter = Now();
    double x = 0.0;
    int count = -1;
    if (g_flag && access(g_flag, F_OK) == 0)
        FindShip(&x, &count);
    if (real)
        real();
    int64_t leave = Now();
    char line[128];
    Line(line, snprintf(line, sizeof(line), "swap %lld %lld %.2f %d\n", (long long)enter, (long long)leave, x, count));
}
