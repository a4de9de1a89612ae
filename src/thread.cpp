/*
 * Runs a function on a thread that is joined on destruction, and passes ints between threads
 * through a ring.
 */
#include "thread.h"

namespace qub
{

ThreadBase::ThreadBase(Function function, void *data)
  : m_thread([function, data] { function(data); })
{
    m_id = m_thread.get_id();
}

ThreadBase::~ThreadBase()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Queue::Push(int value)
{
    // Wait before locking: blocked with the mutex held, Push would keep Pop from ever freeing a
    // place.
    m_empty.Acquire();
    m_mutex.Lock();
    m_values[(m_start + m_count) % kCapacity] = value;
    ++m_count;
    m_mutex.Unlock();
    m_full.Release();
}

int Queue::Pop()
{
    m_full.Acquire();
    m_mutex.Lock();
    int ret = m_values[m_start];
    --m_count;
    m_start = (m_start + 1) % kCapacity;
    m_mutex.Unlock();
    m_empty.Release();
    return ret;
}

bool Queue::Ready()
{
    m_mutex.Lock();
    bool ready = m_count > 0;
    m_mutex.Unlock();
    return ready;
}

} // namespace qub
