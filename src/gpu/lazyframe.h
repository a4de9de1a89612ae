// A frame that draws only what changed: the draw pass's clear and the
// scene's renders (on either of its paths) offer their work here with a
// key, the bytes of all they would send to the GL or of what makes it
// (vertex data or the tile records it is made of, texture names and sizes,
// matrices, colours). While every offer of a frame repeats, in count and
// order, the frame on screen, the work is held back instead of drawn; a
// frame held to its end is that frame and needs neither drawing nor
// showing.
//
// Held work is played, in order, before anything else reaches the GL
// (the door's pending hook, gpu/gl.h): an offer that differs, a raw GL call
// of a draw tick, a texture upload, a state change or a read of the frame
// all meet the GL just as if nothing had been held. Only a frame on screen
// made of nothing but offered work (the finish aside) is repeated by
// skipping, since GL state left by other calls could differ; the first
// frame, a frame after Damage and, as a safety net, a frame after a run of
// kMaxSkipped skipped ones are always drawn.
//
// Off unless Enable is called (the main loops do, unless the user asks for
// every frame): a caller that does not opt in has every offer played at
// once, every frame drawn.
//
// Threads: main thread only, in and around the draw pass.
#pragma once

namespace qub
{

class LazyFrame
{
public:
    // Plays one offer: owner and index as offered.
    using PlayFn = void (*)(void *owner, int index);
    // A piece of a key.
    struct Bytes
    {
        void const *m_data;
        int m_size;
    };

    // A frame is drawn and shown at least this often (half a second at
    // 60 fps), whatever it repeats: a compositor or driver may drop the
    // window's content without an event saying so, and a picture lost that
    // way comes back within the half second.
    static constexpr int kMaxSkipped = 30;

    static void Enable(bool on);
    static bool Enabled();
    // The user asks for every frame drawn and shown, as without the lazy
    // frame: QUB_DRAW_EVERY_FRAME set to anything but empty or "0".
    static bool EveryFrameAsked();

    // At the start of the draw pass, before any GL call of it.
    static void Begin();
    // A piece of the frame's work, described by the key's pieces in order.
    // Played at once unless it repeats the frame on screen so far.
    static void Offer(Bytes const *key, int pieces, PlayFn play, void *owner, int index);
    // Work that is never held (no key describes it): plays what is held,
    // then this.
    static void Play(PlayFn play, void *owner, int index);
    // At the end of the draw pass: true when the frame was held to its end
    // (nothing of it drawn; the frame on screen is the same), else plays
    // what is still held and gives false.
    static bool End();
    // The next frame is drawn and shown whatever it repeats (the window's
    // content was lost or shown again).
    static void Damage();
    // Forgets the frame on screen (a new context or scene).
    static void Reset();
    // Drawing hands the frame over (the main loop's glFinish): not a call
    // that changes what the next frame starts from.
    static void Finish();

    // Frames skipped by End since the last one drawn (tests).
    static int Skipped();
};

} // namespace qub
