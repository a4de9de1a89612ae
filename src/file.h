// The engine's small file reader: whole text files into a String. A File
// is a handle to a shared record; copies share the stream, and the last
// handle to go closes it.
//
// Threads: handles may be copied and dropped on any thread (the share count
// is locked); one stream is read by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdio>

#include "base/string.h"
#include "platform.h"

namespace qub
{

class File
{
public:
    File();
    File(File const &that);
    File &operator=(File const &that);
    ~File();

    // Opens for reading in text mode, closing what this handle had open.
    // Regular files only: false for a directory, a FIFO or a device, without
    // blocking on them. `why` and `error` (may be null) tell why not.
    bool Open(String const &path, Platform::OpenError *why = nullptr, int *error = nullptr);
    bool IsOpen() const;
    // The open file's size in bytes, before anything is read; -1 when closed
    // or when the system cannot tell.
    long long Size() const;
    // The rest of the file; what could be read when reading fails midway.
    String ReadString();
    void Close();

    // The read loop of ReadString over any reader with fread's contract
    // (returns the bytes read, 0 at the end): buffers of 512 bytes, each
    // next one half as large again.
    using ReadFn = size_t (*)(void *buffer, size_t size, void *context);
    static String ReadAll(ReadFn read, void *context);

private:
    struct Record;

    void Release();

    Record *m_record;
};

} // namespace qub
