// Associative container: an Array of {hash, key, value} walked in insertion
// order; lookups are linear. Entries are never removed. Keys need a MapHash
// overload and ==. Not thread-safe.
#pragma once

#include "base/array.h"
#include "base/hash.h"
#include "base/string.h"

namespace qub
{

inline uint32_t MapHash(String const &key) { return Crc32(key.C()); }
inline uint32_t MapHash(uint64_t key) { return Crc32(key); }

template <typename K, typename V>
class Map
{
public:
    // Null when absent.
    V *Find(K const &key)
    {
        uint32_t hash = MapHash(key);
        for (Entry &e : m_entries)
            if (e.hash == hash && e.key == key)
                return &e.value;
        return nullptr;
    }

    V const *Find(K const &key) const
    {
        return const_cast<Map *>(this)->Find(key);
    }

    bool Has(K const &key) const { return Find(key) != nullptr; }

    // Replaces the value of an existing key, appends a new one.
    void Set(K const &key, V const &value)
    {
        if (V *v = Find(key))
            *v = value;
        else
            m_entries.Push(Entry{MapHash(key), key, value});
    }

    // The stored value, default-constructed and stored first when absent.
    V &operator[](K const &key)
    {
        if (V *v = Find(key))
            return *v;
        m_entries.Push(Entry{MapHash(key), key, V()});
        return m_entries.Last().value;
    }

    int Count() const { return m_entries.Count(); }

    struct Entry
    {
        uint32_t hash;
        K key;
        V value;
    };

    // The entries in insertion order, for walks over the whole map.
    Entry const *begin() const { return m_entries.begin(); }
    Entry const *end() const { return m_entries.end(); }

private:
    Array<Entry> m_entries;
};

} // namespace qub
