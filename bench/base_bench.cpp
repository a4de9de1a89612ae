// Base containers and the hash: Array appends, Map lookups, CRC-32
// throughput with zlib's crc32 beside it as the reference.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "base/array.h"
#include "base/hash.h"
#include "base/map.h"
#include "base/string.h"

namespace
{

// The array is made and destroyed inside the timed loop, so each iteration pays for growth from
// empty to n elements and for the release; the item rate spreads those costs over the pushes.
void BM_ArrayPushInt(benchmark::State &state)
{
    int const n = (int)state.range(0);
    for (auto _ : state)
    {
        qub::Array<int> a;
        for (int i = 0; i < n; ++i)
            a.Push(i);
        benchmark::DoNotOptimize(a.Data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ArrayPushInt)->Arg(16)->Arg(1 << 10)->Arg(1 << 16);

// The standard vector's doubling growth, for comparison.
void BM_StdVectorPushInt(benchmark::State &state)
{
    int const n = (int)state.range(0);
    for (auto _ : state)
    {
        std::vector<int> a;
        for (int i = 0; i < n; ++i)
            a.push_back(i);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVectorPushInt)->Arg(16)->Arg(1 << 10)->Arg(1 << 16);

void BM_ArrayPushString(benchmark::State &state)
{
    int const n = (int)state.range(0);
    // Built once outside the loop and const, so making the text is not timed and no push can move
    // from it.
    qub::String const s("a text long enough to live on the heap");
    for (auto _ : state)
    {
        qub::Array<qub::String> a;
        for (int i = 0; i < n; ++i)
            a.Push(s);
        benchmark::DoNotOptimize(a.Data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ArrayPushString)->Arg(1 << 10);

// Names like the shader attribute table's; the lookup walks them in order.
void BM_MapFindString(benchmark::State &state)
{
    int const n = (int)state.range(0);
    qub::Map<qub::String, int> m;
    qub::Array<qub::String> keys;
    // Keys are formatted ahead and kept, so the timed loop pays for no Printf; each one is in the
    // map, so only hits are measured.
    for (int i = 0; i < n; ++i)
    {
        keys.Push(qub::String::Printf("in_Attribute%d", i));
        m.Set(keys.Last(), i);
    }
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(m.Find(keys[i]));
        // A stride of 7 shares no factor with 4, 16 or 256, so every key is visited before one
        // repeats: for n = 4 the order is 0, 3, 2, 1. An n divisible by 7 would reach only part of
        // the keys.
        i = (i + 7) % n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapFindString)->Arg(4)->Arg(16)->Arg(256);

void BM_MapFindU64(benchmark::State &state)
{
    int const n = (int)state.range(0);
    qub::Map<uint64_t, int> m;
    // The product wraps modulo 2^64; the multiplier is odd, so different i still give different
    // keys.
    for (int i = 0; i < n; ++i)
        m.Set(uint64_t(i) * 0x9E3779B97F4A7C15u, i);
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(m.Find(uint64_t(i) * 0x9E3779B97F4A7C15u));
        i = (i + 7) % n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapFindU64)->Arg(4)->Arg(16)->Arg(256);

std::vector<unsigned char> Bytes(size_t n)
{
    std::vector<unsigned char> v(n);
    // 131 is odd, so the low byte runs through all 256 values before repeating: 7, 138, 13 (269 -
    // 256) and so on.
    for (size_t i = 0; i < n; ++i)
        v[i] = (unsigned char)(i * 131 + 7);
    return v;
}

void BM_Crc32(benchmark::State &state)
{
    std::vector<unsigned char> const data = Bytes((size_t)state.range(0));
    // Compared once, untimed; after SkipWithError the loop below runs no iterations, so a
    // differing checksum gets no throughput figure.
    if (qub::Crc32(data.data(), data.size()) != crc32(0L, data.data(), (uInt)data.size()))
        state.SkipWithError("differs from zlib's crc32");
    for (auto _ : state)
        benchmark::DoNotOptimize(qub::Crc32(data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(16)->Arg(4 << 10)->Arg(1 << 20);

// Same bytes and sizes as BM_Crc32, so the two rates compare directly.
void BM_ZlibCrc32(benchmark::State &state)
{
    std::vector<unsigned char> const data = Bytes((size_t)state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, data.data(), (uInt)data.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZlibCrc32)->Arg(16)->Arg(4 << 10)->Arg(1 << 20);

} // namespace
