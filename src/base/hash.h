// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value and
// final xor all ones). Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qub
{

uint32_t Crc32(void const *data, size_t size);
// Over the characters up to the terminator.
uint32_t Crc32(char const *text);
// Over the eight bytes, low 32-bit word first, each little-endian.
uint32_t Crc32(uint64_t key);

} // namespace qub
