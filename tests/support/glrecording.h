// GL for tests without a display: the GL door's recorder (gpu/glrecorder.h)
// in place of a driver. The unit binary puts it in use before its first test
// (tests/unit/glrecorder_test.cpp); RecordedGlTest then gives a unit test
// what GlTest gives a GL test: the renderer, the scene and the draw pass of
// a 640 x 480 window, on the recorder.
//
// Main thread only, like every GL call.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gpu/gl.h"
#include "gpu/glrecorder.h"
#include "math/vector.h"

namespace qub::Gl
{

// gtest shows functions by their GL names.
inline void PrintTo(Function f, std::ostream *os) { *os << Name(f); }

} // namespace qub::Gl

namespace qub::test
{

class RecordedGl
{
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static ivec2 Size() { return ivec2(kWidth, kHeight); }

    // The state right after Video::Setup on a fresh window: a ticker reset
    // for tests (no entity but the new scene's camera, pending) with the
    // video draw hooks, a new renderer and scene, every entry point there,
    // and the GL counters, the recorded calls and the frame record at 0.
    static void ResetState();
    // After the ticker was drained: deletes the renderer and the scene, so
    // that the tests that need neither find neither.
    static void End();
};

// The functions of the calls recorded since the last ClearCalls, in order.
std::vector<Gl::Function> RecordedFunctions();
// The recorded calls to f, in order.
std::vector<Gl::RecordedCall> RecordedCalls(Gl::Function f);

// A call as a test expects it: the function and its first arguments (those
// after them are not compared; pointers are addresses, seldom worth it).
struct ExpectedCall
{
    Gl::Function m_function;
    std::vector<double> m_args;
};

// Whether the calls recorded since the last ClearCalls are these, in this
// order; on failure both lists, one call a line.
::testing::AssertionResult CallsAre(std::vector<ExpectedCall> const &want);

// Base for unit tests that draw: the state of ResetState before each test;
// afterwards every entity ended and the renderer and scene gone.
class RecordedGlTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace qub::test
