// File: whole files into a String, the growing read buffer, shared handles.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file.h"

using namespace qub;

namespace
{

// An in-memory source for File::ReadAll that logs the size of each request and the bytes handed
// back, so a test can check how the buffer grows as well as the text.
struct FakeStream
{
    std::string data;
    size_t pos = 0;
    std::vector<size_t> asked, got;
};

size_t FakeRead(void *buffer, size_t size, void *context)
{
    FakeStream &s = *(FakeStream *)context;
    // pos never passes the end of data, so the subtraction cannot wrap; at the end n is 0, which
    // ReadAll takes as the end of the stream.
    size_t n = std::min(size, s.data.size() - s.pos);
    memcpy(buffer, s.data.data() + s.pos, n);
    s.pos += n;
    s.asked.push_back(size);
    s.got.push_back(n);
    return n;
}

std::string Pattern(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (char)('a' + i % 26);
    return s;
}

class TempFile
{
public:
    explicit TempFile(std::string const &content)
    {
        // mkstemp writes the final name over the X's, so this must be a writable array, and m_path
        // is copied only afterwards.
        char path[] = "/tmp/qub-file-XXXXXX";
        int fd = mkstemp(path);
        m_path = path;
        if (fd >= 0)
        {
            (void)!write(fd, content.data(), content.size());
            close(fd);
        }
    }
    ~TempFile() { unlink(m_path.c_str()); }
    std::string m_path;
};

} // namespace

TEST(FileTest, ReadBufferGrowsByHalf)
{
    FakeStream s;
    s.data = Pattern(1300);
    String text = File::ReadAll(FakeRead, &s);
    // Each request is half as large again as the last. 512 + 768 leaves 20 of the 1300 bytes for
    // the third; that short read does not end the loop, only the fourth, which returns 0, does.
    EXPECT_EQ(s.asked, (std::vector<size_t>{512, 768, 1152, 1728}));
    EXPECT_EQ(s.got, (std::vector<size_t>{512, 768, 20, 0}));
    EXPECT_EQ(std::string(text.C(), (size_t)text.Count()), s.data);

    FakeStream empty;
    EXPECT_EQ(File::ReadAll(FakeRead, &empty).Count(), 0);
    EXPECT_EQ(empty.asked, std::vector<size_t>{512});
}

TEST(FileTest, ReadsWholeFile)
{
    std::string content = Pattern(5000) + "\nlast line\n";
    TempFile tmp(content);
    File f;
    ASSERT_TRUE(f.Open(tmp.m_path.c_str()));
    String text = f.ReadString();
    EXPECT_EQ(std::string(text.C(), (size_t)text.Count()), content);
    // ReadString goes on from the current position and does not rewind, so a second call finds
    // nothing left.
    EXPECT_EQ(f.ReadString().Count(), 0);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.ReadString().Count(), 0);
}

TEST(FileTest, OnlyRegularFilesOpen)
{
    // A directory would open on Linux and read as an empty file; a FIFO
    // would block the opening thread until a writer came; a device reads
    // for ever.
    char dir[] = "/tmp/qub-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string fifo = std::string(dir) + "/init.lua";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (char const *path : {"/nonexistent/dir/file.lua", QUB_TEST_DATA_DIR, QUB_TEST_DATA_DIR "luadirs/bin/lua",
                             fifo.c_str(), "/dev/zero"})
    {
        File f;
        EXPECT_FALSE(f.Open(path)) << path;
        EXPECT_FALSE(f.IsOpen()) << path;
        EXPECT_EQ(f.ReadString().Count(), 0) << path;
    }
    // The FIFO goes first, since rmdir removes only an empty directory.
    unlink(fifo.c_str());
    rmdir(dir);
}

TEST(FileTest, CopiesShareTheStream)
{
    TempFile tmp("shared");
    File a;
    ASSERT_TRUE(a.Open(tmp.m_path.c_str()));
    {
        File b = a;
        File c;
        c = b;
        EXPECT_TRUE(c.IsOpen());
        // Reading through c moves the position that a shares, which is why a reads nothing below.
        EXPECT_STREQ(c.ReadString().C(), "shared");
    }
    // The copies are gone; the stream is still this handle's, at its end.
    EXPECT_TRUE(a.IsOpen());
    EXPECT_EQ(a.ReadString().Count(), 0);
    File d = a;
    // Unlike the destruction of a copy, an explicit Close ends the stream for every handle sharing
    // it.
    d.Close();
    EXPECT_FALSE(a.IsOpen());
}
