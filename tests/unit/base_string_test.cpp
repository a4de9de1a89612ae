// String: the terminator invariant, concatenation, Printf and the
// assertion reports of its checks.
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "assertline.h"
#include "base/string.h"
#include "printers.h"

using qub::String;

namespace
{

// The count includes the terminator, which must really be there.
void ExpectText(String const &s, char const *text)
{
    // String::Count leaves the terminator out and the base Array's count includes it: hello gives
    // 5 and 6. The array count is asserted first so that memcmp, which compares n + 1 bytes to
    // cover the terminator, stays inside the buffer.
    int n = (int)strlen(text);
    EXPECT_EQ(s.Count(), n);
    ASSERT_EQ(static_cast<qub::Array<char> const &>(s).Count(), n + 1);
    EXPECT_EQ(memcmp(s.C(), text, (size_t)n + 1), 0) << s.C();
}

} // namespace

TEST(StringTest, ConstructionKeepsATerminator)
{
    ExpectText(String(), "");
    ExpectText(String(""), "");
    ExpectText(String("hello"), "hello");
    ExpectText(String("hello world", 5), "hello");
    ExpectText(String("abc", 0), "");

    String s("abc");
    // The contents of the two added characters are left open; what counts is that the terminator
    // moved to index 5, which indexing allows.
    s.Resize(5);
    ASSERT_EQ(s.Count(), 5);
    EXPECT_EQ(s[5], '\0');
    s.Resize(1);
    ExpectText(s, "a");
    EXPECT_EQ(s.Last(), 'a');
}

TEST(StringTest, Concatenation)
{
    String a("foo"), b("bar");
    ExpectText(a + b, "foobar");
    ExpectText(a + "", "foo");
    ExpectText(String() + b, "bar");
    ExpectText(a + '!', "foo!");
    ExpectText(a, "foo"); // + leaves its operands alone

    String s;
    for (int i = 0; i < 40; ++i) // through several buffer moves
        s += 'x';
    s += String("yz");
    EXPECT_EQ(std::string(s.C()), std::string(40, 'x') + "yz");

    String self("abc");
    // The first copied character lands on the source's own terminator, so the length must be known
    // before copying. Doubled twice, 3 characters become 6, then 12.
    self += self;
    self += self;
    ExpectText(self, "abcabcabcabc");

    EXPECT_TRUE(String("abc") == "abc");
    EXPECT_TRUE(String("abc") != String("abd"));
    EXPECT_TRUE(String("abc") != String("ab"));
    EXPECT_TRUE(String("ABC") != "abc");
}

TEST(StringTest, PrintfMeasuresThenReservesExactly)
{
    struct Case
    {
        String got;
        char const *want;
    };
    Case const cases[] = {
        {String::Printf("%s", ""), ""},
        {String::Printf("SCORE %08d", 1200), "SCORE 00001200"},
        {String::Printf("%i frames required to quit\n", 3), "3 frames required to quit\n"},
        {String::Printf("%s:%d: %s", "base/array", 121, "n >= 0"), "base/array:121: n >= 0"},
        {String::Printf("%.3f|%x|%c|%%", 0.5, 255u, 'q'), "0.500|ff|q|%"},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.want);
        ExpectText(c.got, c.want);
        // No growth slack: SCORE 00001200 has 14 characters and reserves 15.
        EXPECT_EQ(c.got.Reserved(), c.got.Count() + 1);
    }

    std::string big(10000, 'w');
    String s = String::Printf("<%s>", big.c_str());
    EXPECT_EQ(std::string(s.C()), "<" + big + ">");
    // 10000 letters, two brackets and the terminator.
    EXPECT_EQ(s.Reserved(), 10003);
}

TEST(StringTest, SubAndLastIndexOf)
{
    String s("data/font.png");
    EXPECT_EQ(s.LastIndexOf('/'), 4);
    EXPECT_EQ(s.LastIndexOf('.'), 9);
    EXPECT_EQ(s.LastIndexOf('?'), -1);
    ExpectText(s.Sub(5, 4), "font");
    // Position 13 is the length, so an empty piece right at the end is allowed.
    ExpectText(s.Sub(13, 0), "");
}

struct DeathCase
{
    // The check expected to fail, spelled as in base/string.cpp.
    char const *cond;
    std::function<void()> fail;
};

TEST(StringDeathTest, ChecksReportFileLineAndCondition)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static String s;
    s = String("abc");
    static String const cs("abc");
    static char const *null = nullptr;
    // With 3 characters, index 3 is the terminator and valid, so 4 is the first index past the
    // end, unlike in a filled Array, where the count itself is rejected. An empty String has no
    // last character even though it stores a terminator.
    DeathCase const cases[] = {
        {"str", [] { String x(null); }},
        {"str", [] { String x(null, 2); }},
        {"n >= 0", [] { s[-1] = 'x'; }},
        {"(unsigned)n <= (unsigned)Count()", [] { s[4] = 'x'; }},
        {"n >= 0", [] { (void)cs[-1]; }},
        {"n <= Count()", [] { (void)cs[4]; }},
        {"Count() > 0", [] { String().Last() = 'x'; }},
        {"Count() > 0", [] { (void)static_cast<String const &>(String()).Last(); }},
        {"count >= 0", [] { s.Resize(-1); }},
    };
    for (DeathCase const &c : cases)
    {
        SCOPED_TRACE(c.cond);
        // fail runs in a child process, so s still holds abc for the checks after the loop.
        EXPECT_DEATH(c.fail(), qub::test::AssertPattern("base/string.cpp", c.cond));
    }
    // The terminator itself is readable and writable.
    EXPECT_EQ(cs[3], '\0');
    EXPECT_EQ(&s[3], s.C() + 3);
}
