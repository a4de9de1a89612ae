// CRC-32 against published check values, over texts, buffers and the byte
// order of 64-bit keys.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "base/hash.h"

TEST(HashTest, KnownVectors)
{
    struct Case
    {
        char const *text;
        uint32_t crc;
    };
    Case const cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {"\xff\x80\x01", 0x0D5D4522u}, // bytes with the top bit set
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.text);
        // The overload without a length stops at the terminator, so both must agree on text
        // without embedded zeros.
        EXPECT_EQ(qub::Crc32(c.text), c.crc);
        EXPECT_EQ(qub::Crc32(c.text, strlen(c.text)), c.crc);
    }
}

TEST(HashTest, TextStopsAtTheTerminator)
{
    char const buf[] = "abc\0def";
    EXPECT_EQ(qub::Crc32(buf), 0x352441C2u);
    // sizeof(buf) - 1 is 7: the given length counts the inner zero and def, leaving out just the
    // final terminator.
    EXPECT_NE(qub::Crc32(buf, sizeof(buf) - 1), 0x352441C2u);
}

TEST(HashTest, SixtyFourBitKeysHashLowWordFirstLittleEndian)
{
    struct Case
    {
        uint64_t key;
        uint32_t crc;
    };
    // Keys 1 and 1 << 32 hold the same bytes in different places, 01 first or 01 fifth, so hashing
    // the high word first would swap their values.
    Case const cases[] = {
        {0, 0x6522DF69u},
        {1, 0xA988DFF7u},
        {uint64_t(1) << 32, 0xDD9EB80Cu},
        {0x0807060504030201u, 0x3FCA88C5u},
        {~uint64_t(0), 0x2144DF1Cu},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(qub::Crc32(c.key), c.crc);
    }
    // Spells the key's bytes out lowest first, so the expected order doesn't depend on the host's.
    unsigned char const bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(qub::Crc32(uint64_t(0x0807060504030201u)), qub::Crc32(bytes, sizeof(bytes)));
}
