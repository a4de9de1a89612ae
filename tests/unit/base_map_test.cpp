// Map: replace versus append, insertion order, and lookups that must
// compare keys as well as hashes.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/hash.h"
#include "base/map.h"
#include "printers.h"

using qub::Map;
using qub::String;

namespace
{

// Copies the entries out in iteration order, and checks on the way that each stored hash still
// belongs to its key.
template <typename K, typename V>
std::vector<std::pair<K, V>> Entries(Map<K, V> const &m)
{
    std::vector<std::pair<K, V>> out;
    for (auto const &e : m)
    {
        EXPECT_EQ(e.hash, qub::MapHash(e.key));
        out.emplace_back(e.key, e.value);
    }
    return out;
}

// What Find gives, by value: a miss fails the expectation it is compared
// in rather than the whole test binary.
template <typename K, typename V, typename Key>
std::optional<V> Found(Map<K, V> const &m, Key const &key)
{
    V const *v = m.Find(key);
    return v ? std::optional<V>(*v) : std::nullopt;
}

std::vector<std::pair<std::string, int>> Texts(Map<String, int> const &m)
{
    std::vector<std::pair<std::string, int>> out;
    for (auto const &[k, v] : Entries(m))
        out.emplace_back(k.C(), v);
    return out;
}

} // namespace

TEST(MapTest, SetReplacesExistingKeysAndAppendsNewOnes)
{
    Map<String, int> m;
    EXPECT_EQ(m.Find("a"), nullptr);
    m.Set("b", 1);
    m.Set("a", 2);
    m.Set("c", 3);
    m.Set("a", 20); // keeps its place
    // operator[] adds a missing key before the assignment, so d goes to the end; b, already there,
    // is changed in place from 1 to 11.
    m["d"] = 4;
    m["b"] += 10;
    EXPECT_EQ(m["e"], 0); // stored on first use
    EXPECT_EQ(Texts(m), (std::vector<std::pair<std::string, int>>{
                            {"b", 11}, {"a", 20}, {"c", 3}, {"d", 4}, {"e", 0}}));
    EXPECT_EQ(Found(m, "a"), 20);
    EXPECT_TRUE(m.Has("e"));
}

TEST(MapTest, KeysCompareByteForByteAndCaseSensitively)
{
    Map<String, int> m;
    // Spellings that differ in one letter's case or by a trailing space, and the empty key, each
    // need an entry of their own.
    m.Set("in_Position", 1);
    m.Set("in_position", 2);
    m.Set("in_Position ", 3);
    m.Set("", 4);
    EXPECT_EQ(m.Count(), 4);
    Map<String, int> const &cm = m;
    EXPECT_EQ(Found(cm, "in_Position"), 1);
    EXPECT_EQ(Found(cm, "in_position"), 2);
    EXPECT_EQ(Found(cm, "in_Position "), 3);
    EXPECT_EQ(Found(cm, ""), 4);
    EXPECT_EQ(cm.Find("in_Positio"), nullptr);
}

TEST(MapTest, EqualHashesStillNeedEqualKeys)
{
    // Known CRC-32 collisions.
    ASSERT_EQ(qub::Crc32("plumless"), qub::Crc32("buckeroo"));
    // If these pairs did not collide, the lookups below would pass on hashes alone and prove
    // nothing, so the test stops here.
    ASSERT_EQ(qub::Crc32("codding"), qub::Crc32("gnu"));
    Map<String, int> m;
    m.Set("plumless", 1);
    m.Set("buckeroo", 2);
    m.Set("gnu", 3);
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(Found(m, "plumless"), 1);
    EXPECT_EQ(Found(m, "buckeroo"), 2);
    // codding was never stored but has gnu's hash; a lookup by hash alone would return 3.
    EXPECT_EQ(m.Find("codding"), nullptr);
    // Has to pass over plumless, which was stored first with the same hash, and update the second
    // entry.
    m.Set("buckeroo", 5);
    EXPECT_EQ(Found(m, "plumless"), 1);
    EXPECT_EQ(Found(m, "buckeroo"), 5);
}

TEST(MapTest, SixtyFourBitKeys)
{
    Map<uint64_t, String> m;
    // Cut to 32 bits, high would equal the key 0, and high | low would equal low.
    uint64_t const low = 1, high = uint64_t(1) << 32;
    m.Set(low, "low");
    m.Set(high, "high");
    m.Set(0, "zero");
    m.Set(low, "LOW");
    auto e = Entries(m);
    // Setting low twice leaves three entries, with LOW in the first place.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].first, low);
    EXPECT_EQ(e[0].second, "LOW");
    EXPECT_EQ(e[1].first, high);
    EXPECT_EQ(e[2].first, 0u);
    EXPECT_EQ(Found(m, high), "high");
    EXPECT_EQ(m.Find(high | low), nullptr);
}
