/*
 * Computes the checksum a byte at a time from a 256-entry table; the three overloads apply the
 * same recurrence, so text gives the same result as its bytes passed with their length.
 */
#include "base/hash.h"

#include <array>

namespace qub
{

namespace
{

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        // Eight one-bit steps: i = 128 is shifted down to 1 by the first seven, and the eighth
        // turns it into 0xEDB88320.
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

// Built at compile time: usable from any static initialiser.
constexpr std::array<uint32_t, 256> kTable = MakeTable();

} // namespace

uint32_t Crc32(void const *data, size_t size)
{
    uint8_t const *p = static_cast<uint8_t const *>(data);
    uint32_t crc = 0xFFFFFFFFu;
    while (size--)
        crc = kTable[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint32_t Crc32(char const *text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t const *p = reinterpret_cast<uint8_t const *>(text); *p; ++p)
        crc = kTable[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint32_t Crc32(uint64_t key)
{
    uint8_t bytes[8];
    // Shifting the bytes out keeps the result independent of the host's byte order.
    for (int i = 0; i < 8; ++i)
        bytes[i] = (uint8_t)(key >> (8 * i));
    return Crc32(bytes, sizeof(bytes));
}

} // namespace qub
