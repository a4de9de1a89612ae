// The render state cache's scenarios, run on the recorder by
// tests/unit/renderer_test.cpp and on GL by tests/gl/renderer_test.cpp
// (see scenarios.h). They work on g_renderer, at its defaults.
#pragma once

#include "scenarios.h"

namespace qub::test::scenario
{

// Blending off by a Disabled source keeps both codes, sends only the
// Disable, and again only when a code changes.
struct BlendingOffKeepsBothCodes
{
    Look<> off = {}; // after the first SetBlendFunc(Disabled, One)
    void Run() const;
};

// Codes past the table blend one to zero; the next valid pair is sent.
struct OutOfRangeBlendCodesFallBackToOneZero
{
    Look<> fallen_back = {}; // after SetBlendFunc(20, -3)
    Look<> set_again = {};   // after SetBlendFunc(DstColor, OneMinusConstantAlpha)
    void Run() const;
};

// A new alpha reference is sent once; an alpha or depth code past the table
// switches its test on without a comparison; unknown cull and polygon modes
// are stored, not sent.
struct AlphaValueChangeAndUnknownCodes
{
    Look<> changed = {}; // the reference from 0.25 to 0.5
    Look<> unknown = {}; // after SetAlphaFunc(9, 0.75) with the test off before
    void Run() const;
};

// A render context sends nothing when it changed nothing, and restores what
// it changed, in the order of the state block; a change undone by hand
// leaves it nothing to send.
struct ContextRestoresWhatItChanged
{
    Look<> changed = {};  // inside, after its changes
    Look<> restored = {}; // after it
    void Run() const;
};

// The scissor test starts off, an empty box leaves it off, a context turns
// it on once and its end turns it off.
struct ScissorStartsOffAndIsRestored
{
    Look<> off = {};      // before anything, and again after an empty box
    Look<> on = {};       // inside the context, after its box (10, 20)-(110, 70)
    Look<> widened = {};  // after the whole window's box
    Look<> restored = {}; // after the context
    void Run() const;
};

} // namespace qub::test::scenario
