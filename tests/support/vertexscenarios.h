// The vertex buffers' and declarations' scenarios, run on the recorder by
// tests/unit/vertexbuffer_test.cpp and on GL by
// tests/gl/vertexbuffer_test.cpp (see scenarios.h).
#pragma once

#include <cstdint>

#include "gpu/vertexbuffer.h"
#include "scenarios.h"

namespace qub::test::scenario
{

// Unlock sends the 16 bytes written into the lock's memory, once.
struct UnlockUploadsTheMemoryCopy
{
    Look<VertexBuffer const &, uint8_t const *> uploaded = {}; // the buffer, its memory
    void Run() const;
};

// A stream of a position and a colour: one stride, each element at its
// offset, both elements carrying the colour's location, which Unbind
// disables once.
struct InterleavedStreamSharesOneStrideAndTheLastLocation
{
    static constexpr GLuint kPosition = 3, kColor = 5;
    Look<VertexBuffer const &> set = {}; // after SetStream
    Look<> unbound = {};                 // after Unbind
    void Run() const;
};

// Bytes (normalised), shorts and floats at locations 1, 2 and 3, and a
// fourth attribute without a location; shorts go through the integer entry
// point where the GL has it. The last attribute left the stream's locations
// at "none", so Unbind disables nothing.
struct ComponentTypesPickTheirPointerCall
{
    Look<VertexBuffer const &, bool> set = {}; // the buffer; whether integer
    Look<> unbound = {};                       // after Unbind; arrays 1 to 3 may be disabled then
    void Run() const;
};

// A buffer held by an entity that dies in a game tick is released in the
// next draw pass, not in the game tick.
struct BufferDyingOnTheGameThreadIsFreedInTheNextDrawPass
{
    Look<GLuint> made = {};  // the buffer's name, before anything
    Look<GLuint> dead = {};  // after its entity died, before the draw pass
    Look<GLuint> freed = {}; // after the draw pass
    void Run() const;
};

// A buffer deleted on the main thread is released at once; an empty one
// has nothing to release.
struct BufferDyingOnTheMainThreadIsFreedAtOnce
{
    Look<GLuint> freed = {};
    void Run() const;
};

} // namespace qub::test::scenario
