/*
 * Deletes buffer and texture names at once, or queues them when the caller is on the game thread.
 * Release makes that choice for both kinds, and Flush later empties the two lists with one GL call
 * for each list that is not empty. The lists are shared between threads and are touched only under
 * the mutex in Pending.
 */
#include "gpu/gpurelease.h"

#include "base/array.h"
#include "gpu/gl.h"
#include "thread.h"
#include "ticker.h"

namespace qub
{

namespace
{

struct Pending
{
    Mutex m_mutex;
    Array<GLuint> m_buffers;
    Array<GLuint> m_textures;
};

Pending &Waiting()
{
    // Built on first use, never destroyed: a destructor running during
    // static teardown may still queue a name.
    static Pending *pending = new Pending;
    return *pending;
}

void Release(Array<GLuint> Pending::*list, GLuint name, void (*now)(GLuint))
{
    // An owner that never created its object holds 0, which is not queued and makes no GL call.
    if (!name)
        return;
    if (!Ticker::IsGameThread())
    {
        now(name);
        return;
    }
    Pending &p = Waiting();
    p.m_mutex.Lock();
    (p.*list).Push(name);
    p.m_mutex.Unlock();
}

void DeleteBuffer(GLuint name) { QUB_GL(DeleteBuffers, 1, &name); }
void DeleteTexture(GLuint name) { QUB_GL(DeleteTextures, 1, &name); }

} // namespace

void GpuRelease::Buffer(GLuint name) { Release(&Pending::m_buffers, name, DeleteBuffer); }

void GpuRelease::Texture(GLuint name) { Release(&Pending::m_textures, name, DeleteTexture); }

void GpuRelease::Flush()
{
    Array<GLuint> buffers, textures;
    Pending &p = Waiting();
    p.m_mutex.Lock();
    // Swapping with empty arrays takes the whole queue while the lock is held only briefly. The GL
    // calls follow after the unlock, and names queued meanwhile wait for the next Flush.
    buffers.Swap(p.m_buffers);
    textures.Swap(p.m_textures);
    p.m_mutex.Unlock();

    if (buffers.Count())
        QUB_GL(DeleteBuffers, buffers.Count(), buffers.Data());
    if (textures.Count())
        QUB_GL(DeleteTextures, textures.Count(), textures.Data());
}

int GpuRelease::PendingCount()
{
    Pending &p = Waiting();
    p.m_mutex.Lock();
    int n = p.m_buffers.Count() + p.m_textures.Count();
    p.m_mutex.Unlock();
    return n;
}

} // namespace qub
