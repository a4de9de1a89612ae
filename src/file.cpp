/*
 * Copies of a handle point at one heap record that holds the stream, a mutex and the share count.
 * Copying raises the count and Release lowers it, both under the mutex. Open and Close act on the
 * record, so their effect shows in each copy of the handle.
 */
#include "file.h"

#include "platform.h"
#include "thread.h"

namespace qub
{

struct File::Record
{
    FILE *m_stream = nullptr;
    Mutex m_mutex;
    int m_count = 1;
};

File::File()
  : m_record(new Record())
{
}

File::File(File const &that)
  : m_record(that.m_record)
{
    m_record->m_mutex.Lock();
    ++m_record->m_count;
    m_record->m_mutex.Unlock();
}

File &File::operator=(File const &that)
{
    // Equal records, self-assignment included, need no work. Otherwise the new record is counted
    // before the old one is let go.
    if (m_record != that.m_record)
    {
        that.m_record->m_mutex.Lock();
        ++that.m_record->m_count;
        that.m_record->m_mutex.Unlock();
        Release();
        m_record = that.m_record;
    }
    return *this;
}

File::~File() { Release(); }

void File::Release()
{
    m_record->m_mutex.Lock();
    bool last = --m_record->m_count == 0;
    m_record->m_mutex.Unlock();
    // The decision was taken under the lock, but the record is deleted after unlocking, because
    // the mutex is part of it.
    if (!last)
        return;
    if (m_record->m_stream)
        fclose(m_record->m_stream);
    delete m_record;
}

bool File::Open(String const &path, Platform::OpenError *why, int *error)
{
    Close();
    FILE *f = Platform::OpenDataFile(path.C(), false, why, error);
    m_record->m_stream = f;
    return f != nullptr;
}

bool File::IsOpen() const { return m_record->m_stream != nullptr; }

long long File::Size() const { return m_record->m_stream ? Platform::FileSize(m_record->m_stream) : -1; }

void File::Close()
{
    if (m_record->m_stream)
        fclose(m_record->m_stream);
    m_record->m_stream = nullptr;
}

String File::ReadAll(ReadFn read, void *context)
{
    String ret;
    Array<char> buffer;
    buffer.Resize(512);
    for (;;)
    {
        size_t got = read(buffer.Data(), (size_t)buffer.Count(), context);
        if (!got)
            break;
        ret += String(buffer.Data(), (int)got);
        // Sizes run 512, 768, 1152 and so on, so long files take few reads.
        buffer.Resize(buffer.Count() * 3 / 2);
    }
    return ret;
}

String File::ReadString()
{
    if (!m_record->m_stream)
        return String();
    return ReadAll(
        [](void *buffer, size_t size, void *stream) { return fread(buffer, 1, size, (FILE *)stream); },
        m_record->m_stream);
}

} // namespace qub
