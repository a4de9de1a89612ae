// Array: growth, self-append, the two removals, element lifetimes and the
// assertion reports of its checks.
#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "assertline.h"
#include "base/array.h"
#include "base/string.h"
#include "printers.h"

using qub::Array;
using qub::String;

namespace
{

std::vector<int> Values(Array<int> const &a) { return std::vector<int>(a.begin(), a.end()); }

// Holds 0 to n - 1, built by Push, so its capacity follows the growth steps: 3 elements sit in 8
// slots, and 8 elements fill them.
Array<int> Iota(int n)
{
    Array<int> a;
    for (int i = 0; i < n; ++i)
        a.Push(i);
    return a;
}

// Knows every live object by address, so a test sees each constructor
// matched by a destructor and any use of a destroyed element, even one in a
// freed buffer.
struct Tracked
{
    static std::set<Tracked const *> objects;
    static int Live() { return (int)objects.size(); }
    static bool IsLive(Tracked const *t) { return objects.count(t) != 0; }

    int value;

    Tracked(int v = -1) : value(v) { objects.insert(this); }
    Tracked(Tracked const &t) : value(t.value) { EXPECT_TRUE(IsLive(&t)); objects.insert(this); }
    Tracked(Tracked &&t) noexcept : value(t.value) { EXPECT_TRUE(IsLive(&t)); objects.insert(this); }
    Tracked &operator=(Tracked const &t)
    {
        EXPECT_TRUE(IsLive(this) && IsLive(&t));
        value = t.value;
        return *this;
    }
    // Steals like a real owning type, so moving onto itself loses the value.
    Tracked &operator=(Tracked &&t) noexcept
    {
        EXPECT_TRUE(IsLive(this) && IsLive(&t));
        value = t.value;
        t.value = -2;
        return *this;
    }
    // erase returns how many entries it removed, so destroying the same object twice, or one never
    // constructed, gives 0 and fails.
    ~Tracked() { EXPECT_EQ(objects.erase(this), 1u); }
};
std::set<Tracked const *> Tracked::objects;

} // namespace

// When full, a capacity of n becomes n * 13 / 8 + 8 in integer arithmetic: 8 gives 13 + 8 = 21,
// and 21 gives 34 + 8 = 42. The 221st push finds 220 slots full, which brings the last step, 365.
TEST(ArrayTest, GrowsBy13Over8Plus8AndNeverShrinks)
{
    Array<int> a;
    EXPECT_EQ(a.Data(), nullptr);
    std::vector<int> steps;
    for (int i = 0; i < 221; ++i)
    {
        a.Push(i);
        if (steps.empty() || steps.back() != a.Reserved())
            steps.push_back(a.Reserved());
    }
    EXPECT_EQ(steps, (std::vector<int>{8, 21, 42, 76, 131, 220, 365}));

    a.Resize(0);
    EXPECT_EQ(a.Reserved(), 365);
    a.Reserve(10);
    EXPECT_EQ(a.Reserved(), 365);

    Array<int> b = Iota(3);
    b.Reserve(100); // exact, and the elements come along
    EXPECT_EQ(b.Reserved(), 100);
    EXPECT_EQ(Values(b), (std::vector<int>{0, 1, 2}));
}

TEST(ArrayTest, ResizeValueInitialisesNewElements)
{
    Array<int> a;
    for (int i = 0; i < 5; ++i)
        a.Push(77);
    a.Resize(1);
    a.Resize(4); // reuses the old slots, which held 77
    EXPECT_EQ(Values(a), (std::vector<int>{77, 0, 0, 0}));
}

TEST(ArrayTest, AppendingOwnElementIsSafeWhenTheBufferGrows)
{
    // Long strings live on the heap: reading a freed buffer shows under ASan
    // and as garbage otherwise.
    Array<String> a;
    for (int i = 0; i < 8; ++i)
        a.Push(String::Printf("element %d, long enough to need its own heap block", i));
    // Guards the premise: 8 elements in 8 slots, so the next Push must move the buffer while its
    // argument still refers into the old one.
    ASSERT_EQ(a.Count(), a.Reserved());
    a.Push(a[0]);
    a.Push(a.Last());
    ASSERT_EQ(a.Count(), 10);
    EXPECT_EQ(a[8], a[0]);
    EXPECT_EQ(a[9], a[0]);

    // A destroyed Tracked says so when copied, even from a freed buffer.
    Array<Tracked> t;
    for (int i = 0; i < 21; ++i)
        t.Push(Tracked(i));
    t.Push(t[20]);
    EXPECT_EQ(t.Last().value, 20);

    Array<int> b = Iota(8);
    b.Push(b[3]);
    EXPECT_EQ(b.Last(), 3);

    Array<int> c = Iota(3);
    c += c; // fits: in place
    c += c; // through the grow path
    EXPECT_EQ(Values(c), (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}));
}

struct RemoveCase
{
    int pos, todelete;
    std::vector<int> ordered, unordered;
};

TEST(ArrayTest, RemovalOrderedAndUnordered)
{
    // Each case starts from 0 to 5. For pos 1, todelete 2, Remove shifts 3, 4 and 5 down, while
    // RemoveSwap fills slot 1 with 5 and slot 2 with 4. A negative pos counts from the end: -3
    // becomes 6 - 3 = 3, so deleting 2 there takes 3 and 4. Removing nothing is accepted even at
    // 6, the count, and at -7, one before the front.
    RemoveCase const cases[] = {
        {0, 1, {1, 2, 3, 4, 5}, {5, 1, 2, 3, 4}},
        {2, 1, {0, 1, 3, 4, 5}, {0, 1, 5, 3, 4}},
        {1, 2, {0, 3, 4, 5}, {0, 5, 4, 3}},
        {2, 3, {0, 1, 5}, {0, 1, 5}},
        {4, 2, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {0, 6, {}, {}},
        {3, 0, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {6, 0, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {-7, 0, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {-1, 1, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {-2, 1, {0, 1, 2, 3, 5}, {0, 1, 2, 3, 5}},
        {-6, 1, {1, 2, 3, 4, 5}, {5, 1, 2, 3, 4}},
        {-3, 2, {0, 1, 2, 5}, {0, 1, 2, 5}},
    };
    for (RemoveCase const &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << ", todelete " << c.todelete);
        Array<int> a = Iota(6), b = Iota(6);
        a.Remove(c.pos, c.todelete);
        b.RemoveSwap(c.pos, c.todelete);
        EXPECT_EQ(Values(a), c.ordered);
        EXPECT_EQ(Values(b), c.unordered);
    }
}

TEST(ArrayTest, ElementLifetimesBalanceThroughEveryOperation)
{
    {
        Array<Tracked> a;
        for (int i = 0; i < 30; ++i) // three buffer moves
            a.Push(Tracked(i));
        EXPECT_EQ(Tracked::Live(), 30);
        // 3 to 29 remain after this, and 3 to 28 after the next line. RemoveSwap(2, 4) then drops
        // 5 to 8 and puts 28, 27, 26 and 25 in slots 2 to 5; RemoveSwap(-1) drops 24. That leaves
        // 21 elements ending in 23.
        a.Remove(0, 3);
        a.Remove(-1);
        a.RemoveSwap(2, 4);
        a.RemoveSwap(-1);
        a.Remove(5, 0);
        // -22 is -count - 1 for 21 elements, the lowest position the check lets through, and only
        // with nothing to delete.
        a.Remove(-22, 0);
        a.RemoveSwap(5, 0);
        EXPECT_EQ(Tracked::Live(), 21);
        ASSERT_EQ(a.Count(), 21);
        EXPECT_EQ(a[0].value, 3);
        EXPECT_EQ(a[2].value, 28);
        EXPECT_EQ(a[5].value, 25);
        EXPECT_EQ(a[20].value, 23);

        Array<Tracked> copy(a), moved(std::move(copy));
        // 21 in a and 21 in moved; copy gave its elements up without duplicating them.
        EXPECT_EQ(Tracked::Live(), 42);
        EXPECT_EQ(copy.Count(), 0);
        a = moved;
        a.Resize(25);
        EXPECT_EQ(a.Last().value, -1);
        a.Resize(2);
        a.Reserve(500);
        EXPECT_EQ(Tracked::Live(), 23);
        moved.Clear();
        EXPECT_EQ(Tracked::Live(), 2);
    }
    EXPECT_EQ(Tracked::Live(), 0);
}

TEST(ArrayTest, StringsInAnArraySurviveCopiesAndRemovals)
{
    // Destructors that did not run would show as leaks under ASan.
    Array<String> a;
    for (int i = 0; i < 50; ++i)
        a.Push(String::Printf("string number %d, on the heap", i));
    // 10 to 49 remain, then RemoveSwap replaces 10 to 14 with 49 down to 45, leaving 35 strings.
    // In b the copy fills 0 to 34, Resize adds empty strings up to 59, and the appended copy fills
    // 60 to 94, so b[94] is a[34].
    a.Remove(0, 10);
    a.RemoveSwap(0, 5);
    Array<String> b = a;
    b.Resize(60);
    b += a;
    ASSERT_EQ(b.Count(), 95);
    EXPECT_EQ(b[0], "string number 49, on the heap");
    EXPECT_EQ(b[5], "string number 15, on the heap");
    EXPECT_EQ(b[40], "");
    EXPECT_EQ(b[94], "string number 44, on the heap");
}

TEST(ArrayTest, IndexZeroOfAnEmptyArrayIsAccepted)
{
    Array<int> a;
    a.Reserve(4); // a real buffer, so the reference is not to null
    Array<int> const &ca = a;
    EXPECT_EQ(&a[0], a.Data());
    EXPECT_EQ(&ca[0], a.Data());
}

struct DeathCase
{
    // Text of the check expected to fail, spelled as in base/array.h; rewording a check there
    // means changing it here.
    char const *cond;
    std::function<void()> fail;
};

TEST(ArrayDeathTest, ChecksReportFileLineAndCondition)
{
    // This style runs each death statement in a fresh process that repeats the test from its
    // start, so changes made by one case, such as empty.Reserve(4), don't reach the next.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static Array<int> a;
    a = Iota(3);
    static Array<int> empty;
    Array<int> const &ca = a;
    // The array holds 3 elements. Remove(-4) fails the lower bound, as -4 - 1 = -5 is below -3 - 1
    // = -4. Remove(-1, 2) passes it with -3, then becomes position 2, and 2 + 2 exceeds 3, so the
    // upper bound reports it.
    DeathCase const cases[] = {
        {"n >= 0", [] { a[-1] = 0; }},
        {"(unsigned)n < (unsigned)m_count || (!n && !m_count)", [] { a[3] = 0; }},
        {"(unsigned)n < (unsigned)m_count || (!n && !m_count)", [] { empty.Reserve(4); empty[1] = 0; }},
        {"n >= 0", [&] { (void)ca[-1]; }},
        {"n < m_count || (!n && !m_count)", [&] { (void)ca[3]; }},
        {"m_count > 0", [] { (void)empty.Last(); }},
        {"m_count > 0", [] { (void)static_cast<Array<int> const &>(empty).Last(); }},
        {"todelete >= 0", [] { a.Remove(0, -1); }},
        {"pos - todelete >= -m_count - 1", [] { a.Remove(-4); }},
        {"pos + todelete <= m_count", [] { a.Remove(2, 2); }},
        {"pos + todelete <= m_count", [] { a.Remove(-1, 2); }},
        {"pos - todelete >= -m_count - 1", [] { a.RemoveSwap(-4); }},
        {"pos + todelete <= m_count", [] { a.RemoveSwap(3); }},
        {"pos + todelete <= m_count", [] { a.RemoveSwap(-1, 2); }},
        {"todelete >= 0", [] { a.RemoveSwap(0, -1); }},
        {"count >= 0", [] { a.Resize(-1); }},
    };
    for (DeathCase const &c : cases)
    {
        SCOPED_TRACE(c.cond);
        EXPECT_DEATH(c.fail(), qub::test::AssertPattern("base/array.h", c.cond));
    }
}
