// What the fuzz targets share: a quiet log and a scratch data directory.
// Single-threaded, like libFuzzer's calls into a target.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform.h"
#include "system.h"

namespace qub::fuzz
{

// QUB_FUZZ_LOG=1: show everything, for replaying one input.
inline bool Verbose()
{
    char const *env = getenv("QUB_FUZZ_LOG");
    return env && *env && strcmp(env, "0");
}

// Every input logs its refusal; at thousands of inputs a second that would
// be most of the work. Assertion lines still show, just before the abort
// they explain.
inline void QuietLog()
{
    if (Verbose())
        return;
    Platform::SetOutputSink([](char const *line) {
        if (!strncmp(line, "ERROR: assertion", 16))
            (void)!write(STDERR_FILENO, line, strlen(line));
    });
}

// A fresh directory under $TMPDIR (else /dev/shm, else /tmp: the file is
// rewritten for every input, so memory beats a disk), made the engine's
// data directories: System searches <dir>/src/ then <dir>/. Removed, with
// the one file the target writes, when the process exits normally.
class ScratchDir
{
public:
    explicit ScratchDir(char const *tag)
    {
        char const *tmp = getenv("TMPDIR");
        if (!tmp || !*tmp)
            tmp = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(tmp) + "/qub-fuzz-" + tag + ".XXXXXX";
        if (!mkdtemp(pattern.data()))
        {
            perror("mkdtemp");
            abort();
        }
        m_dir = pattern;
        std::string exe = m_dir + "/fuzzer";
        char *argv[] = {exe.data(), nullptr};
        System::ResetForTest();
        System::Init(1, argv, "", "", "");
    }

    ~ScratchDir()
    {
        if (!m_file.empty())
            unlink(Path(m_file).c_str());
        rmdir(m_dir.c_str());
    }

    std::string Path(std::string const &name) const { return m_dir + "/" + name; }

    // Replaces the directory's one file. Removed first rather than
    // truncated: ext4 flushes a truncated file when it is closed.
    void Write(std::string const &name, void const *data, size_t size)
    {
        if (!m_file.empty())
            unlink(Path(m_file).c_str());
        m_file = name;
        FILE *f = fopen(Path(name).c_str(), "wb");
        if (!f || fwrite(data, 1, size, f) != size || fclose(f))
        {
            perror(Path(name).c_str());
            abort();
        }
    }

private:
    std::string m_dir;
    std::string m_file;
};

} // namespace qub::fuzz
