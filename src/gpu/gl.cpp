#include "gpu/gl.h"

#include "base/assert.h"
#include "gpu/glrecorder.h"
#include "ticker.h"

namespace qub::Gl
{

namespace
{

char const *const kNames[] = {
#define QUB_GL_NAME(name) "gl" #name,
    QUB_GL_FUNCTIONS(QUB_GL_NAME)
#undef QUB_GL_NAME
};
static_assert(sizeof(kNames) / sizeof(*kNames) == FunctionCount);

// Takes the entry point as a pointer, so one test serves both plain functions and GLEW's pointer
// variables.
template <typename T>
bool NonNull(T *p)
{
    return p != nullptr;
}

bool DriverProvides(Function f)
{
    switch (f)
    {
#define QUB_GL_PROVIDES(name) \
    case name:                \
        return NonNull(gl##name);
        QUB_GL_FUNCTIONS(QUB_GL_PROVIDES)
#undef QUB_GL_PROVIDES
    default:
        return false;
    }
}

// Each slot calls the GL function of its name when it is called, so GLEW's
// pointers are read after glewInit filled them.
constexpr Table kDriver = {
    glewInit,
    DriverProvides,
#define QUB_GL_DRIVER(name) [](auto... args) { return gl##name(args...); },
    QUB_GL_FUNCTIONS(QUB_GL_DRIVER)
#undef QUB_GL_DRIVER
};

// Zeroed only by ResetCounts; NewFrame leaves these running.
int g_counts[FunctionCount];
FrameStats g_frame;

} // namespace

Table const *g_table = &kDriver;
PendingFn g_pending = nullptr;
unsigned long long g_serial = 0;

void PlayPending()
{
    PendingFn fn = g_pending;
    g_pending = nullptr;
    if (fn)
        fn();
}

void Use(Backend backend) { g_table = backend == Backend::Recorder ? &RecorderTable() : &kDriver; }

Backend InUse() { return g_table == &kDriver ? Backend::Driver : Backend::Recorder; }

void Note(Function f, int names)
{
    // Cheaper than any GL call, so it stays on in every build.
    if (Ticker::IsGameThread())
        QUB_FATAL("%s called on the game thread\n", kNames[f]);
    ++g_counts[f];

    ++g_frame.m_calls;
    switch (f)
    {
    case DrawArrays:
    case DrawElements:
        ++g_frame.m_draws;
        break;
    // Gen and Delete cases add names, not calls: deleting 3 buffers at once adds 1 to m_calls and
    // 3 to m_buffers_deleted.
    case GenBuffers:
        g_frame.m_buffers_created += names;
        break;
    case DeleteBuffers:
        g_frame.m_buffers_deleted += names;
        break;
    case GenTextures:
        g_frame.m_textures_created += names;
        break;
    case DeleteTextures:
        g_frame.m_textures_deleted += names;
        break;
    case CreateShader:
        ++g_frame.m_shaders_created;
        break;
    case CreateProgram:
        ++g_frame.m_programs_created;
        break;
    default:
        break;
    }
}

char const *Name(Function f) { return kNames[f]; }

int Count(Function f) { return g_counts[f]; }

int TotalCount()
{
    int total = 0;
    for (int n : g_counts)
        total += n;
    return total;
}

void ResetCounts()
{
    for (int &n : g_counts)
        n = 0;
}

FrameStats const &Frame() { return g_frame; }

FrameStats NewFrame()
{
    // Copied before the reset, because a reference obtained from Frame() shows the zeroed record
    // afterwards.
    FrameStats closed = g_frame;
    g_frame = FrameStats();
    return closed;
}

void NoteStateChange()
{
    // Before the cache takes the new value: held work reads it.
    if (g_pending)
        PlayPending();
    // A change the GL may never see (a state kept for the shaders) is
    // still a change of what the next frame starts from.
    ++g_serial;
    ++g_frame.m_state_changes;
}

} // namespace qub::Gl
