// Threads, locks and the blocking queue the ticker's two threads hand over
// through. Every class here may be used from any thread; a Queue is the
// synchronisation point (what a thread wrote before Push is visible to the
// thread whose Pop returns that value).
//
// Threads and locks are the standard library's on every platform; the
// queue's waiting goes through the platform's semaphore.
#pragma once

#include <mutex>
#include <thread>

#include "platform.h"

namespace qub
{

class Mutex
{
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

class ThreadBase
{
public:
    using Function = int (*)(void *);

    // Starts function(data) at once; its return value is not used.
    ThreadBase(Function function, void *data);
    // Waits without a time limit for the thread to end.
    virtual ~ThreadBase();

    ThreadBase(ThreadBase const &) = delete;
    ThreadBase &operator=(ThreadBase const &) = delete;

private:
    std::thread m_thread;
    std::thread::id m_id;
};

class Thread : public ThreadBase
{
public:
    using ThreadBase::ThreadBase;
};

// Bounded FIFO of 128 ints; Push blocks while full, Pop while empty.
// Allocates nothing after construction.
class Queue
{
public:
    static constexpr int kCapacity = 128;

    void Push(int value);
    int Pop();
    // True when a Pop would return at once. Only meaningful to the one
    // thread that pops: another could take the value first.
    bool Ready();

    // For tests: the ring's state.
    int Start() const { return m_start; }
    int Count() const { return m_count; }

private:
    int m_values[kCapacity] = {};
    int m_start = 0;
    int m_count = 0;
    Platform::Semaphore m_empty{kCapacity};
    Platform::Semaphore m_full{0};
    Mutex m_mutex;
};

} // namespace qub
