// The window system's door (windowsystem.h) on the real display: the window
// it opens, with and without a depth buffer, and a quit request from asking
// to the ticker's shutdown.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cstdlib>

#include "logcapture.h"
#include "ticker.h"
#include "windowsystem.h"

using namespace qub;

namespace
{

class WindowSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
    }

    void TearDown() override
    {
        Ticker::Shutdown();
        for (int i = 0; i < 10 && Ticker::EntityCount(); ++i)
            Ticker::RunGameTick();
        Ticker::ResetForTest();
        WindowSystem::Close();
    }
};

TEST_F(WindowSystemTest, OpensTheSizeAskedForWithOrWithoutADepthBuffer)
{
    struct Case
    {
        bool depthbuffer;
        ivec2 size;
    } const cases[] = {{true, ivec2(640, 480)}, {false, ivec2(320, 200)}};
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.depthbuffer ? "depth buffer" : "none");
        test::LogCapture log;
        ASSERT_TRUE(WindowSystem::Open(c.size, c.depthbuffer, false));
        EXPECT_EQ(WindowSystem::ViewportSize(), c.size);
        // Xvfb's screen, which the window does not change.
        EXPECT_GE(WindowSystem::DesktopSize().x, c.size.x);
        EXPECT_GE(WindowSystem::DesktopSize().y, c.size.y);
        EXPECT_STREQ(WindowSystem::DriverName(), "x11");

        GLint depth = -1;
        GLboolean doublebuffer = GL_FALSE;
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        glGetBooleanv(GL_DOUBLEBUFFER, &doublebuffer);
        if (c.depthbuffer)
            EXPECT_GE(depth, 16);
        else
            EXPECT_EQ(depth, 0);
        EXPECT_EQ(doublebuffer, GL_TRUE);
        WindowSystem::Present();
        EXPECT_TRUE(log.Lines().empty());
        WindowSystem::Close();
    }
}

TEST_F(WindowSystemTest, AQuitRequestWaitsForTheEventsBackendWhichShutsTheTickerDown)
{
    ASSERT_TRUE(WindowSystem::Open(ivec2(640, 480), true, false));
    EXPECT_FALSE(WindowSystem::QuitRequested());
    WindowSystem::RequestQuit();
    // Asking does not take it: the start-up script's check may ask often.
    EXPECT_TRUE(WindowSystem::QuitRequested());
    EXPECT_TRUE(WindowSystem::QuitRequested());

    WindowSystem::StartEvents(nullptr);
    Ticker::RunGameTick();
    EXPECT_FALSE(Ticker::Finished());
    Ticker::RunDrawTick();
    EXPECT_FALSE(WindowSystem::QuitRequested());
    // The backend, the one entity, lost the ticker's reference: it dies.
    for (int i = 0; i < 10 && Ticker::EntityCount(); ++i)
        Ticker::RunGameTick();
    EXPECT_TRUE(Ticker::Finished());
}

} // namespace
