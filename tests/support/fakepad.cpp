/*
 * Keeps a pad's whole state in memory and, on a change while it is plugged in, writes all of it
 * out anew as the text of one node file. FakeEvdev owns the folder and supplies the environment
 * that points a program at it; FakePad turns its keys and axes into text and passes that to
 * WriteNode. A pad holds only a reference to its FakeEvdev, which must outlive it.
 */
#include "fakepad.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sstream>

#include "gameprocess.h"

namespace qub::test
{

namespace fs = std::filesystem;

FakeEvdev::FakeEvdev()
{
    char tmpl[] = "/tmp/qub-fake-evdev-XXXXXX";
    char *dir = mkdtemp(tmpl);
    if (!dir)
        ADD_FAILURE() << "no folder for fake pads";
    m_dir = dir ? dir : "/nonexistent";
}

FakeEvdev::~FakeEvdev()
{
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
}

std::vector<std::string> FakeEvdev::Env() const
{
    std::vector<std::string> env = PreloadEnv(QUB_FAKEEVDEV_LIBRARY);
    env.push_back("QUB_FAKE_EVDEV_DIR=" + m_dir);
    return env;
}

void FakeEvdev::WriteNode(int number, std::string const &text) const
{
    // Not "event*" until the rename.
    std::string path = m_dir + "/event" + std::to_string(number);
    std::string temp = m_dir + "/.new-event" + std::to_string(number);
    FILE *f = fopen(temp.c_str(), "w");
    bool ok = f && fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands before ok so that the file is closed even after a short write. It also flushes
    // the buffer, so a full disk may show only here; the rename is then skipped and the old node
    // stays.
    ok = f && fclose(f) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ADD_FAILURE() << "cannot write the fake node " << path;
}

FakePad::FakePad(FakeEvdev const &dev, int number, std::string name)
  : m_dev(dev),
    m_number(number),
    m_name(std::move(name)),
    m_keys{BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL,
           BTN_THUMBR}
{
    for (int code : {ABS_X, ABS_Y, ABS_RX, ABS_RY})
        m_axes[code] = {-32768, 32767, 0};
    for (int code : {ABS_Z, ABS_RZ})
        m_axes[code] = {0, 255, 0};
    for (int code : {ABS_HAT0X, ABS_HAT0Y})
        m_axes[code] = {-1, 1, 0};
}

void FakePad::Plug()
{
    m_plugged = true;
    Write();
}

void FakePad::Unplug()
{
    // Calls WriteNode directly, since Write does nothing once m_plugged is false. Later presses
    // change the state in memory alone, and the next Plug writes it out without the last line.
    m_plugged = false;
    m_dev.WriteNode(m_number, Text() + "gone\n");
}

void FakePad::Press(int code, bool down)
{
    // Taking the code out first keeps it in the list at most once, so a single release is enough
    // after repeated presses.
    m_down.erase(std::remove(m_down.begin(), m_down.end(), code), m_down.end());
    if (down)
        m_down.push_back(code);
    Write();
}

void FakePad::SetAxis(int code, int value)
{
    auto a = m_axes.find(code);
    if (a == m_axes.end())
    {
        ADD_FAILURE() << "the fake pad has no axis " << code;
        return;
    }
    a->second.m_value = value;
    Write();
}

void FakePad::SetRange(int code, int min, int max, int value)
{
    m_axes[code] = {min, max, value};
    Write();
}

std::string FakePad::Text() const
{
    std::ostringstream s;
    s << "name " << m_name << "\n";
    s << "id 3 045e 028e 0114\n";
    s << "phys usb-0000:00:14.0-" << m_number << "/input0\n";
    s << "keys";
    for (int k : m_keys)
        s << " " << k;
    s << "\n";
    for (auto const &[code, a] : m_axes)
        s << "abs " << code << " " << a.m_min << " " << a.m_max << " " << a.m_value << "\n";
    s << "down";
    for (int k : m_down)
        s << " " << k;
    s << "\n";
    return s.str();
}

void FakePad::Write() const
{
    if (m_plugged)
        m_dev.WriteNode(m_number, Text());
}

} // namespace qub::test
