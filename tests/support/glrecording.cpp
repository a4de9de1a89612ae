/*
 * Gives tests a fresh renderer and scene on the GL recorder, and turns the recorded calls into
 * lists and assertion results. The fixture resets the state before a test, then drains the ticker
 * before End deletes the scene and renderer. The query helpers read the recorder's one shared call
 * list, so they see what was recorded since it was last cleared.
 */
#include "glrecording.h"

#include <cstdio>

#include "gpu/renderer.h"
#include "video.h"
#include "scene.h"
#include "ticker.h"
#include "tickerdrain.h"

namespace qub::test
{

void RecordedGl::ResetState()
{
    ReleaseSceneCamera();
    Ticker::ResetForTest();
    Gl::Recorder::SetIntegerAttribs(true);
    // The renderer, the scene, the two direct calls and the draw hooks.
    Video::Setup(Size());
    // Video::Setup makes GL calls of its own, so counters and call list are cleared only after it.
    Gl::ResetCounts();
    Gl::Recorder::ClearCalls();
    Gl::NewFrame();
}

void RecordedGl::End()
{
    delete g_scene;
    g_scene = nullptr;
    delete g_renderer;
    g_renderer = nullptr;
    Ticker::ResetForTest();
    Gl::Recorder::ClearCalls();
}

std::vector<Gl::Function> RecordedFunctions()
{
    std::vector<Gl::Function> out;
    for (Gl::RecordedCall const &c : Gl::Recorder::Calls())
        out.push_back(c.m_function);
    return out;
}

std::vector<Gl::RecordedCall> RecordedCalls(Gl::Function f)
{
    std::vector<Gl::RecordedCall> out;
    for (Gl::RecordedCall const &c : Gl::Recorder::Calls())
        if (c.m_function == f)
            out.push_back(c);
    return out;
}

namespace
{

std::string Show(Gl::Function f, double const *args, int argc)
{
    std::string s = std::string(Gl::Name(f)) + "(";
    for (int i = 0; i < argc; ++i)
    {
        char buf[32];
        // Nine digits tell any two floats apart: 0.1f shows as 0.100000001.
        snprintf(buf, sizeof buf, "%s%.9g", i ? ", " : "", args[i]);
        s += buf;
    }
    return s + ")";
}

} // namespace

::testing::AssertionResult CallsAre(std::vector<ExpectedCall> const &want)
{
    Array<Gl::RecordedCall> const &got = Gl::Recorder::Calls();
    bool same = (int)want.size() == got.Count();
    for (int i = 0; same && i < got.Count(); ++i)
    {
        ExpectedCall const &w = want[(size_t)i];
        // Checking the argument count first keeps the loop below within the recorded arguments.
        // The comparison is exact, so a recorded 0.1f does not match an expected 0.1.
        same = w.m_function == got[i].m_function && (int)w.m_args.size() <= got[i].m_argc;
        for (size_t a = 0; same && a < w.m_args.size(); ++a)
            same = w.m_args[a] == got[i].m_args[a];
    }
    if (same)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "expected:\n";
    for (ExpectedCall const &w : want)
        failure << "  " << Show(w.m_function, w.m_args.data(), (int)w.m_args.size()) << "\n";
    failure << "recorded:\n";
    for (Gl::RecordedCall const &c : got)
        failure << "  " << Show(c.m_function, c.m_args, c.m_argc) << "\n";
    return failure;
}

void RecordedGlTest::SetUp()
{
    // A failed ASSERT leaves SetUp here, before anything is reset or drawn on another backend.
    ASSERT_EQ(Gl::InUse(), Gl::Backend::Recorder) << "the unit binary draws on the recorder";
    RecordedGl::ResetState();
}

void RecordedGlTest::TearDown()
{
    // EXPECT, not ASSERT, so that End still runs when draining fails.
    EXPECT_TRUE(DrainTicker());
    RecordedGl::End();
}

} // namespace qub::test
