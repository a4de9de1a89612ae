// Hands GL objects of dying engine objects to the main thread. Destructors
// run on the game thread, where no GL call may be made: there they queue the
// names, and the main thread deletes them in its next draw pass (the video
// begin-of-draw hook calls Flush). On the main thread the names are deleted
// at once.
//
// Not a general deferred-call queue: only buffer and texture names.
//
// Threads: Buffer and Texture from any thread (the queue is locked);
// Flush on the main thread only.
#pragma once

#include <GL/glew.h>

namespace qub
{

class GpuRelease
{
public:
    static void Buffer(GLuint name);
    static void Texture(GLuint name);

    // Deletes everything queued so far.
    static void Flush();
    // Names waiting for the next Flush.
    static int PendingCount();
};

} // namespace qub
