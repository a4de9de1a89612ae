// The fake device library against the system's pad source: padprobe (an
// EvdevPads on /dev/input, asked from a pipe) runs under the library, and
// what it answers must be what the node files say, as a real pad's would.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <linux/input.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "fakepad.h"
#include "gameprocess.h"

using namespace qub::test;

namespace
{

class Probe
{
public:
    explicit Probe(FakeEvdev const &dev)
    {
        // A probe that died shows as an empty answer, not as SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe(in) || pipe(out))
            return;
        std::vector<std::string> env = dev.Env();
        m_pid = fork();
        if (m_pid == 0)
        {
            ResetSignals();
            for (std::string const &e : env)
                putenv(const_cast<char *>(e.c_str()));
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            execl(QUB_PADPROBE_BINARY, "padprobe", (char *)nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_to = fdopen(in[1], "w");
        m_from = fdopen(out[0], "r");
    }

    ~Probe()
    {
        if (m_to)
            fclose(m_to);
        if (m_from)
            fclose(m_from);
        if (m_pid > 0)
        {
            int status;
            waitpid(m_pid, &status, 0);
        }
    }

    // The probe's answer to one command, without its newline; empty when it
    // ended.
    std::string Ask(std::string const &command)
    {
        if (!m_to || !m_from)
            return "";
        fprintf(m_to, "%s\n", command.c_str());
        fflush(m_to);
        char line[512];
        if (!fgets(line, sizeof line, m_from))
            return "";
        std::string s = line;
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }

    std::string State(int user = 0) { return Ask("state " + std::to_string(user)); }

private:
    pid_t m_pid = -1;
    FILE *m_to = nullptr;
    FILE *m_from = nullptr;
};

std::string const kResting = "pad 0 buttons=0000 lx=0 ly=-1 rx=0 ry=-1";

// Something else in the folder, as a keyboard sits beside the pads.
void AddKeyboard(FakeEvdev const &dev, int number)
{
    dev.WriteNode(number, "name Fake Keyboard\nid 11 0001 0001 ab41\nkeys 1 2 3 4 28 30 57\ndown\n");
}

} // namespace

TEST(FakeEvdevTest, PadAtStartAnswersWithItsNameButtonsAndSticks)
{
    FakeEvdev dev;
    AddKeyboard(dev, 0);
    FakePad pad(dev, 3);
    pad.Plug();
    Probe probe(dev);

    // The keyboard is no pad, so the pad is the first.
    EXPECT_EQ(probe.Ask("name 0"), "name 0 Fake Xbox Pad");
    EXPECT_EQ(probe.State(), kResting);
    EXPECT_EQ(probe.State(1), "pad 1 none");

    struct
    {
        char const *what;
        int code; // a key, or an axis when `axis`
        bool axis;
        int value;
        char const *state;
    } const cases[] = {
        {"A", BTN_A, false, 1, "pad 0 buttons=1000 lx=0 ly=-1 rx=0 ry=-1"},
        {"Start", BTN_START, false, 1, "pad 0 buttons=0010 lx=0 ly=-1 rx=0 ry=-1"},
        {"stick left", ABS_X, true, -32768, "pad 0 buttons=0000 lx=-32768 ly=-1 rx=0 ry=-1"},
        {"stick right", ABS_X, true, 32767, "pad 0 buttons=0000 lx=32767 ly=-1 rx=0 ry=-1"},
        {"stick up", ABS_Y, true, -32768, "pad 0 buttons=0000 lx=0 ly=32767 rx=0 ry=-1"},
        {"right stick down", ABS_RY, true, 32767, "pad 0 buttons=0000 lx=0 ly=-1 rx=0 ry=-32768"},
        {"d-pad left", ABS_HAT0X, true, -1, "pad 0 buttons=0004 lx=0 ly=-1 rx=0 ry=-1"},
        {"d-pad down", ABS_HAT0Y, true, 1, "pad 0 buttons=0002 lx=0 ly=-1 rx=0 ry=-1"},
    };
    for (auto const &c : cases)
    {
        if (c.axis)
            pad.SetAxis(c.code, c.value);
        else
            pad.Press(c.code);
        EXPECT_EQ(probe.State(), c.state) << c.what;
        if (c.axis)
            pad.SetAxis(c.code, 0);
        else
            pad.Release(c.code);
        EXPECT_EQ(probe.State(), kResting) << "after " << c.what;
    }

    pad.Unplug();
    EXPECT_EQ(probe.State(), "pad 0 none") << "unplugged";
    EXPECT_EQ(probe.State(), "pad 0 none") << "still unplugged";
}

TEST(FakeEvdevTest, AxisRangesComeFromTheNode)
{
    // Some pads report their sticks as 0..255.
    FakeEvdev dev;
    FakePad pad(dev, 0, "Fake Byte Pad");
    pad.SetRange(ABS_X, 0, 255, 255);
    pad.SetRange(ABS_Y, 0, 255, 0);
    pad.Plug();
    Probe probe(dev);
    EXPECT_EQ(probe.State(), "pad 0 buttons=0000 lx=32767 ly=32767 rx=0 ry=-1");
}

TEST(FakeEvdevTest, NoPadsWithoutNodes)
{
    FakeEvdev dev;
    AddKeyboard(dev, 0);
    Probe probe(dev);
    EXPECT_EQ(probe.State(), "pad 0 none");
    EXPECT_EQ(probe.Ask("name 0"), "name 0 ");
    EXPECT_EQ(probe.Ask("refresh"), "refreshed");
    EXPECT_EQ(probe.State(), "pad 0 none");
}

// Hot-plug: the source notices pads plugged in on its next Refresh.

TEST(FakeEvdevTest, PadPluggedInLaterAnswersAfterRefresh)
{
    FakeEvdev dev;
    Probe probe(dev);
    EXPECT_EQ(probe.State(), "pad 0 none");

    FakePad pad(dev, 2);
    pad.Plug();
    EXPECT_EQ(probe.Ask("refresh"), "refreshed");
    EXPECT_EQ(probe.State(), kResting) << "plugged in while running";
    EXPECT_EQ(probe.Ask("name 0"), "name 0 Fake Xbox Pad");
    pad.Press(BTN_A);
    EXPECT_EQ(probe.State(), "pad 0 buttons=1000 lx=0 ly=-1 rx=0 ry=-1");
}

TEST(FakeEvdevTest, PadPluggedBackInAnswersAgainAfterRefresh)
{
    FakeEvdev dev;
    FakePad pad(dev, 5);
    pad.Plug();
    Probe probe(dev);
    ASSERT_EQ(probe.State(), kResting);

    pad.Unplug();
    EXPECT_EQ(probe.Ask("refresh"), "refreshed");
    EXPECT_EQ(probe.State(), "pad 0 none") << "unplugged";

    pad.Press(BTN_START); // a new node, as the kernel gives a pad plugged back in
    pad.Plug();
    EXPECT_EQ(probe.Ask("refresh"), "refreshed");
    EXPECT_EQ(probe.State(), "pad 0 buttons=0010 lx=0 ly=-1 rx=0 ry=-1") << "plugged back in";
    EXPECT_EQ(probe.Ask("name 0"), "name 0 Fake Xbox Pad");
}

TEST(FakeEvdevTest, NodeRemovedCountsAsUnplugged)
{
    FakeEvdev dev;
    FakePad pad(dev, 1);
    pad.Plug();
    Probe probe(dev);
    ASSERT_EQ(probe.State(), kResting);
    ASSERT_EQ(unlink((dev.Dir() + "/event1").c_str()), 0);
    EXPECT_EQ(probe.State(), "pad 0 none");
}
