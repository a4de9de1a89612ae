// Threads, the lock and the blocking queue, across real threads. Blocking is
// shown by giving the blocked side a real moment to get through wrongly:
// such a test may miss a fault on a slow run, but never fails a good queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "thread.h"

using namespace qub;

namespace
{

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

TEST(QueueTest, KeepsOrderAndWrapsItsRing)
{
    Queue q;
    for (int i = 0; i < 200; ++i)
    {
        q.Push(i);
        EXPECT_EQ(q.Pop(), i);
    }
    // A queue that is not empty here would block the filling below for good.
    ASSERT_EQ(q.Count(), 0);
    EXPECT_EQ(q.Start(), 72); // 200 mod 128

    for (int i = 0; i < Queue::kCapacity; ++i) // fills across the wrap
        q.Push(1000 + i);
    EXPECT_EQ(q.Count(), 128);
    for (int i = 0; i < Queue::kCapacity; ++i)
        EXPECT_EQ(q.Pop(), 1000 + i);
}

TEST(QueueTest, ReadyOnlyWhileAValueWaits)
{
    Queue q;
    EXPECT_FALSE(q.Ready());
    q.Push(1);
    q.Push(2);
    EXPECT_TRUE(q.Ready());
    EXPECT_EQ(q.Pop(), 1);
    EXPECT_TRUE(q.Ready());
    EXPECT_EQ(q.Pop(), 2);
    EXPECT_FALSE(q.Ready());
}

struct PopArgs
{
    Queue *queue;
    std::atomic<int> got{-1};
};

TEST(QueueTest, PopBlocksUntilAnotherThreadPushes)
{
    Queue q;
    PopArgs args{&q};
    Thread consumer([](void *data) -> int {
        auto *a = static_cast<PopArgs *>(data);
        a->got = a->queue->Pop();
        return 0;
    }, &args);
    Pause();
    EXPECT_EQ(args.got.load(), -1);
    q.Push(7);
    while (args.got.load() == -1)
        std::this_thread::yield();
    EXPECT_EQ(args.got.load(), 7);
}

struct PushArgs
{
    Queue *queue;
    std::atomic<bool> done{false};
};

TEST(QueueTest, The129thPushBlocksUntilASlotIsFreed)
{
    Queue q;
    for (int i = 0; i < Queue::kCapacity; ++i)
        q.Push(i);
    PushArgs args{&q};
    {
        Thread producer([](void *data) -> int {
            auto *a = static_cast<PushArgs *>(data);
            a->queue->Push(128);
            a->done = true;
            return 0;
        }, &args);
        Pause();
        EXPECT_FALSE(args.done.load());
        EXPECT_EQ(q.Pop(), 0);
    } // joins the producer
    EXPECT_TRUE(args.done.load());
    // Popping more than the queue holds would block for good.
    ASSERT_EQ(q.Count(), Queue::kCapacity);
    for (int i = 1; i <= Queue::kCapacity; ++i)
        EXPECT_EQ(q.Pop(), i);
}

struct Traffic
{
    Queue queue;
    std::atomic<long long> sum{0};
    std::atomic<int> popped{0};
};

// Several producers and consumers at once: nothing lost or duplicated.
TEST(QueueTest, ManyProducersAndConsumers)
{
    constexpr int kThreads = 4, kPerThread = 20000;
    Traffic t;
    {
        std::vector<Thread *> threads;
        for (int i = 0; i < kThreads; ++i)
        {
            threads.push_back(new Thread([](void *data) -> int {
                auto *tr = static_cast<Traffic *>(data);
                for (int n = 1; n <= kPerThread; ++n)
                    tr->queue.Push(n);
                return 0;
            }, &t));
            threads.push_back(new Thread([](void *data) -> int {
                auto *tr = static_cast<Traffic *>(data);
                for (int n = 0; n < kPerThread; ++n)
                {
                    tr->sum += tr->queue.Pop();
                    ++tr->popped;
                }
                return 0;
            }, &t));
        }
        for (Thread *th : threads)
            delete th;
    }
    EXPECT_EQ(t.popped.load(), kThreads * kPerThread);
    EXPECT_EQ(t.sum.load(), (long long)kThreads * kPerThread * (kPerThread + 1) / 2);
    EXPECT_EQ(t.queue.Count(), 0);
}

struct Counter
{
    Mutex mutex;
    int value = 0;
};

TEST(MutexTest, SerialisesIncrements)
{
    Counter c;
    auto body = [](void *data) -> int {
        auto *cnt = static_cast<Counter *>(data);
        for (int i = 0; i < 50000; ++i)
        {
            cnt->mutex.Lock();
            ++cnt->value;
            cnt->mutex.Unlock();
        }
        return 0;
    };
    {
        Thread a(body, &c), b(body, &c);
    }
    EXPECT_EQ(c.value, 100000);
}

TEST(ThreadTest, DestructionWaitsForTheFunction)
{
    std::atomic<bool> finished{false};
    {
        Thread t([](void *data) -> int {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            static_cast<std::atomic<bool> *>(data)->store(true);
            return 0;
        }, &finished);
    }
    EXPECT_TRUE(finished.load());

    // A function that has already returned: destruction just joins.
    std::atomic<bool> ran{false};
    Thread *t = new Thread([](void *data) -> int {
        static_cast<std::atomic<bool> *>(data)->store(true);
        return 0;
    }, &ran);
    while (!ran.load())
        std::this_thread::yield();
    Pause();
    delete t;
}

} // namespace
